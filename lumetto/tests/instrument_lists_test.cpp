// The sound library's instrument lookups and the three picker lists, from made-up records.
#include <QSignalSpy>
#include <QtTest>

#include <cstring>

#include "audio/instrument_models.h"
#include "audio/sound_lib.h"

namespace {

// The record is zeroed first and the copy stops one unit short of the array's end, so the name is
// terminated even when it is cut.
SoundLibInstrument record(int bank, int program, int drumKit, const char16_t* name) {
    SoundLibInstrument r;
    std::memset(&r, 0, sizeof r);
    r.bank = bank;
    r.program = program;
    r.drumKit = drumKit;
    for (int i = 0; name[i] != u'\0' && i < SQ_INSTRUMENT_NAME_UNITS - 1; ++i) r.name[i] = name[i];
    return r;
}

QStringList names(const QAbstractListModel& model) {
    QStringList out;
    for (int i = 0; i < model.rowCount(); ++i) out << model.data(model.index(i), Qt::UserRole + 1).toString();
    return out;
}

// The order is part of the tests: lookups go by index 0 to 7. Program 40 occurs three times with
// the same bank, and program 200 lies outside the 128 General MIDI programs.
const std::vector<SoundLibInstrument> kLibrary = {
    record(0, 0, 0, u"Grand Piano"),       record(0, 40, 0, u"Violin"),   record(0, 0, 1, u"Standard Kit"),
    record(0, 40, 0, u"Solo Violin"),      record(8, 0, 0, u"Bright Grand"), record(0, 25, 1, u"Room Kit"),
    record(0, 200, 0, u"Odd Program"),     record(0, 40, 0, u"Late Violin"),
};

}  // namespace

// The library is state shared by the whole process, and the models and lookups read from it. It is
// therefore rebuilt from the same eight records before each test.
class InstrumentListsTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        // Cleared explicitly, since building from new records isn't checked here to drop the old
        // ones.
        clearSoundLibTree();
        buildSoundLibTreeFrom(kLibrary.data(), static_cast<int>(kLibrary.size()));
    }

    // Sixteen melodic families and the drums make 17, so index 17 is the first invalid one. The
    // space after "Brass" belongs to the name.
    void familiesKeepTheirNames() {
        InstrFamilyModel families;
        const QStringList list = names(families);
        QCOMPARE(list.size(), 17);
        QCOMPARE(list.at(7), QString("Brass "));
        QCOMPARE(list.last(), QString("Drums"));
        QVERIFY(!families.data(families.index(17), Qt::UserRole + 1).isValid());
    }

    // Melodic families list eight fixed General MIDI names whatever the library holds, while the
    // drums list the library's own kits, here two.
    void subFamilies_data() {
        QTest::addColumn<int>("family");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<int>("count");
        QTest::newRow("piano") << 0 << "Acoustic Grand Piano" << "Clavi" << 8;
        QTest::newRow("strings") << 5 << "Violin" << "Timpani" << 8;
        QTest::newRow("sound effects") << 15 << "Guitar Fret Noise" << "Gunshot" << 8;
        QTest::newRow("drums") << 16 << "Standard Kit" << "Room Kit" << 2;
    }
    void subFamilies() {
        QFETCH(int, family);
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(int, count);
        InstrSubFamilyModel model;
        model.fill(family);
        const QStringList list = names(model);
        QCOMPARE(list.size(), count);
        QCOMPARE(list.first(), first);
        QCOMPARE(list.last(), last);
    }

    void namesOfOneChoice() {
        InstrNameModel model;
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        // Family 5 and entry 0 give program 5 * 8 + 0 = 40.
        model.fill(5, 0);  // program 40: every violin, the duplicates too
        QCOMPARE(resets.count(), 1);
        QCOMPARE(names(model), QStringList({"Violin", "Solo Violin", "Late Violin"}));
        // This role gives the record's index plus one: Violin is record 1 and gives 2, Room Kit is
        // record 5 and gives 6.
        QCOMPARE(model.data(model.index(0), Qt::UserRole + 2).toInt(), 2);
        model.fill(16, 1);  // one kit
        QCOMPARE(names(model), QStringList({"Room Kit"}));
        QCOMPARE(model.data(model.index(0), Qt::UserRole + 2).toInt(), 6);
        // There are only two kits; a choice past them empties the list left by the previous fill.
        model.fill(16, 5);
        QCOMPARE(model.rowCount(), 0);
    }

    // A code holds the bank from bit 16, the program from bit 8 and the drum flag in bit 0.
    // Program 40 is 40 * 256 = 10240, shared by records 1, 3 and 7, and the last one names it. An
    // unknown code falls back to "Piano 1.".
    void lookups_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("name");
        QTest::newRow("piano") << 0 << "Grand Piano";
        QTest::newRow("bank 8") << (8 << 16) << "Bright Grand";
        QTest::newRow("drum kit") << 1 << "Standard Kit";
        QTest::newRow("duplicate code names the later record") << (40 << 8) << "Late Violin";
        QTest::newRow("program outside the lists keeps its code") << (200 << 8) << "Odd Program";
        QTest::newRow("unknown") << (41 << 8) << "Piano 1.";
    }
    void lookups() {
        QFETCH(int, code);
        QFETCH(QString, name);
        QCOMPARE(programNameForCode(code), name);
    }

    void indexNames() {
        QCOMPARE(soundLibProgramName(-1), QString("Index error"));
        // A negative index and one at or past the count have different texts; with eight records,
        // 8 is the first past the end.
        QCOMPARE(soundLibProgramName(8), QString("Don't be loaded"));
        QCOMPARE(soundLibProgramName(6), QString("Odd Program"));
        // Record 6 has program 200 and must not turn up under any General MIDI program, though its
        // index still finds it.
        for (int program = 0; program < 128; ++program)
            for (int r : gmProgramInstruments(program)) QVERIFY(r != 6);
        clearSoundLibTree();
        QCOMPARE(soundLibProgramName(0), QString("Don't be loaded"));
        QCOMPARE(programNameForCode(0), QString("Piano 1."));
    }

    // A count of zero or less leaves the library as it was and doesn't empty it, even with a valid
    // pointer.
    void emptyLibraryKeepsTheLookups() {
        buildSoundLibTreeFrom(nullptr, 0);
        buildSoundLibTreeFrom(kLibrary.data(), -3);
        QCOMPARE(soundLibInstrumentCount(), 8);
        QCOMPARE(programNameForCode(1), QString("Standard Kit"));
    }
};

QTEST_MAIN(InstrumentListsTest)
#include "instrument_lists_test.moc"
