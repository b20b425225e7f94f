// The MIDI input page's devices over virtual ports: one open at a time, failures left
// unticked, rescans, unplugging, and a played note reaching the keyboard.
#include <QtTest>

#include <memory>

#include "fake_notarix.h"
#include "midiin.h"
#include "midiin_virtual.h"
#include "base/app_globals.h"
#include "shell/pstmgr.h"
#include "sound_log.h"
#include "test_home.h"
#include "views/midi_in_model.h"
#include "views/piano.h"

// How long a wait for something that is to happen may take: it ends as soon as it has, so the
// ceiling lies far past what a loaded machine needs.
constexpr int kCeilingMs = 120000;

// Ticks, unplugs and rescans two virtual MIDI inputs through a manager built afresh for each test.
// A test changes a row with changeMidiInState(), then reads the outcome from the list model's
// ticks, from the port object, or from both, since either could be wrong alone. Rows are looked up
// by name, because real devices of the machine may share the list.
class MidiInDevicesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        primaryScreenSize = QSize(1920, 1080);
        // Chosen before a manager exists, so that the notes sent later land in the log that
        // sentShortMessages() reads.
        SQT_UseNullBackend();
    }

    // The virtual ports must exist before refreshMidiInList(), as the list shows what that scan
    // finds.
    void init() {
        fakenx::reset();
        midiInVirtualReset();
        midiInVirtualCreate("Keys A");
        midiInVirtualCreate("Keys B");
        mgr_ = std::make_unique<PstMgr>();
        mgr_->refreshMidiInList();
    }
    // The manager goes first, as it may still hold one of the virtual devices open.
    void cleanup() {
        mgr_.reset();
        midiInVirtualReset();
    }

    void tickingOneDeviceClosesTheOther() {
        const int a = row("Keys A");
        const int b = row("Keys B");
        QVERIFY(a >= 0 && b >= 0);
        QVERIFY(!mgr_->hasConnectedMidiDev());
        mgr_->changeMidiInState(a, true);
        QCOMPARE(checkedRows(), QList<int>({a}));
        QVERIFY(mgr_->midiInPort("Keys A")->isOpened());
        mgr_->changeMidiInState(b, true);
        QCOMPARE(checkedRows(), QList<int>({b}));
        QVERIFY(!mgr_->midiInPort("Keys A")->isOpened());
        QVERIFY(mgr_->midiInPort("Keys B")->isOpened());
        QVERIFY(mgr_->hasConnectedMidiDev());
        mgr_->changeMidiInState(b, false);
        QCOMPARE(checkedRows(), QList<int>());
        QVERIFY(!mgr_->midiInPort("Keys B")->isOpened());
        QVERIFY(!mgr_->hasConnectedMidiDev());
    }

    // No rescan follows the unplugging, so the row is still listed and its number valid while the
    // device behind it is gone.
    void aDeviceGoneSinceTheScanStaysUnticked() {
        const int a = row("Keys A");
        midiInVirtualUnplug("Keys A");
        mgr_->changeMidiInState(a, true);
        QCOMPARE(checkedRows(), QList<int>());
        QVERIFY(!mgr_->hasConnectedMidiDev());
        QCOMPARE(mgr_->midiInPort("Keys A")->errorText, std::u16string(u"MIDI port connect failed"));
    }

    void rowsOutsideTheListChangeNothing() {
        mgr_->changeMidiInState(row("Keys A"), true);
        // With rows numbered from 0, the count itself is the first number past the end. Keys A is
        // ticked beforehand, so a stray call that closed the open device would show too.
        const int count = mgr_->getMidiInDeviceCount();
        mgr_->changeMidiInState(count, true);
        mgr_->changeMidiInState(-1, true);
        QCOMPARE(checkedRows(), QList<int>({row("Keys A")}));
    }

    void rescansKeepOpenRowsAndEmptyScansKeepTheList() {
        mgr_->changeMidiInState(row("Keys B"), true);
        midiInVirtualUnplug("Keys A");
        mgr_->refreshMidiInList();
        QCOMPARE(row("Keys A"), -1);
        // The row is looked up again, since taking Keys A out may have moved Keys B.
        QCOMPARE(checkedRows(), QList<int>({row("Keys B")}));
        midiInVirtualReset();
        if (midiInGetNumDevs() != 0) QSKIP("this machine has MIDI input devices");
        const int rows = mgr_->getMidiInDeviceCount();
        mgr_->refreshMidiInList();
        QCOMPARE(mgr_->getMidiInDeviceCount(), rows);
    }

    void unpluggingAnOpenDeviceClosesIt() {
        mgr_->changeMidiInState(row("Keys A"), true);
        const MidiInMme* port = mgr_->midiInPort("Keys A");
        midiInVirtualUnplug("Keys A");
        // The close isn't expected at once after the unplugging, hence the wait. The port pointer
        // is not used after the rescan below.
        QTRY_VERIFY_WITH_TIMEOUT(!port->isOpened(), kCeilingMs);
        mgr_->refreshMidiInList();  // gives the handle back
        QCOMPARE(row("Keys A"), -1);
        mgr_->changeMidiInState(row("Keys B"), true);
        QVERIFY(mgr_->midiInPort("Keys B")->isOpened());
    }

    void notesPlayedOnTheDeviceLightTheKeyboard() {
        Piano piano;
        piano.setPlayTime(500);
        mgr_->changeMidiInState(row("Keys B"), true);
        SQT_ClearLog();
        // The result is the number of open inputs the message reached.
        QCOMPARE(midiInVirtualSend("Keys A", 0x90, 62, 100), 0);  // not open
        QCOMPARE(midiInVirtualSend("Keys B", 0x90, 60, 100), 1);
        midiInVirtualWaitIdle();
        // The note reaches the piano as a posted event: wait until the device has handed it on,
        // then deliver it here, or pressedKeys() would still be empty.
        QCoreApplication::sendPostedEvents(&piano);
        // The piano numbers its keys 12 below the MIDI notes: note 60 is key 48.
        QCOMPARE(piano.pressedKeys(), QList<int>({48}));
        QCOMPARE(sentShortMessages(), QList<QVector<int>>({{0x90, 60, 100, 128}}));
        QCOMPARE(fakenx::last("NX_NotifyNoteEvent"), std::string("NX_NotifyNoteEvent(0, 60, 1, 500)"));
    }

private:
    // Gives -1 for a name not listed, which the tests also use to show that a device has left the
    // list.
    int row(const QString& name) const {
        MidiInModel* model = mgr_->midiInModel();
        for (int r = 0; r < model->rowCount(); ++r)
            if (model->data(model->index(r), MidiInModel::NameRole).toString() == name) return r;
        return -1;
    }
    QList<int> checkedRows() const {
        MidiInModel* model = mgr_->midiInModel();
        QList<int> rows;
        for (int r = 0; r < model->rowCount(); ++r)
            if (model->data(model->index(r), MidiInModel::CheckStateRole).toBool()) rows.append(r);
        return rows;
    }

    // Declared before mgr_ and so destroyed after it; one home serves the whole run.
    TestHome home_;
    std::unique_ptr<PstMgr> mgr_;
};

QTEST_MAIN(MidiInDevicesTest)
#include "midi_in_devices_test.moc"
