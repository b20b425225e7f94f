// The settings file, the user file, the interface language and the word tables.
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QRegularExpression>
#include <QtTest>

#include <sys/stat.h>

#include <functional>
#include <cstdio>
#include <memory>

#include "audio/audio_notices.h"
#include "audio/audio_setting.h"
#include "audio/sound_download_view.h"
#include "audio/piano_setting.h"
#include "shell/pstmgr.h"
#include "shell/rt_setting.h"
#include "shell/settings_file.h"
#include "library/user_session.h"
#include "sonteq.h"
#include "sound_test_support.h"
#include "test_files.h"
#include "file_size_limit.h"
#include "test_home.h"
#include "views/print_setting.h"
#include "views/staff_setting.h"

namespace {

// Set in a child run: print the language index of a manager started under the child's locale.
const char* const kPrintLanguageVariable = "SETTINGS_TEST_PRINT_LANGUAGE";

// The keyboard and audio singletons as a first start leaves them.
void resetSingletons() {
    // These objects live as long as the process, so a value that one test loads would otherwise
    // show up in the next. The expected rows below rely on the numbers set here, such as master
    // volume 80 and keyboard volume 20; the audio type Mme reads back as 1.
    AudioSetting* audio = AudioSetting::instance();
    audio->setHalvorn(false);
    audio->setAudioType(AudioSetting::Mme);
    audio->mMasterVolume = 80;
    audio->setHandMuted(false, false);
    audio->setHandMuted(true, false);
    PianoSetting* piano = PianoSetting::instance();
    piano->setNoteNameVisible(false);
    piano->setKeyboardVisible(false);
    piano->setInstrumentNo(0);
    piano->setVolume(20, true);
    // Hand 0 is the right hand and hand 1 the left. In the settings file these two colours are
    // written as #d89191 and #a4eea4.
    piano->setHandColor(0, qRgb(216, 145, 145));
    piano->setHandColor(1, qRgb(164, 238, 164));
    piano->setHighlightMelody(true);
    RtSetting::instance()->restoreDefaults();
    *PrintSetting::instance() = PrintSetting();
    // The next instance() call makes a session without an account, so a test sees only what it
    // sets or loads itself.
    UserSession::destroyInstance();
}

// Text that isn't a JSON object gives an empty object, so a caller's comparison fails on the
// missing keys instead of crashing.
QJsonObject readObject(const QString& path) { return QJsonDocument::fromJson(readFile(path)).object(); }

// The warnings logged while it lives.
class WarningLog {
public:
    // Qt takes a plain function as message handler, so the live log is reached through a static
    // pointer. It is set before the handler is installed. One log may live at a time: the end of
    // an inner one would clear the pointer of the outer.
    WarningLog() {
        current_ = this;
        previous_ = qInstallMessageHandler(&WarningLog::handle);
    }
    ~WarningLog() {
        // The earlier handler goes back first, so no message reaches this one after the pointer is
        // cleared.
        qInstallMessageHandler(previous_);
        current_ = nullptr;
    }
    QStringList lines;

private:
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& text) {
        // Nothing is passed on to the previous handler: warnings are collected and other messages
        // are dropped while the log lives.
        if (type == QtWarningMsg && current_ != nullptr) current_->lines << text;
    }
    static inline WarningLog* current_ = nullptr;
    QtMessageHandler previous_ = nullptr;
};

// The word tables' keys and texts, from the resources.
QMap<QString, QString> wordTable(QQmlEngine* engine, const QString& file) {
    // A table that can't be created gives an empty map and a logged error. Callers have to check
    // that the map or the word they need isn't empty, or two failed tables would compare as equal.
    QQmlComponent component(engine, QUrl("qrc:/svresources/qml/words/" + file));
    std::unique_ptr<QObject> table(component.create());
    QMap<QString, QString> words;
    if (table == nullptr) {
        qWarning() << component.errorString();
        return words;
    }
    const QMetaObject* meta = table->metaObject();
    // Starting after QObject's own properties leaves out objectName, so the map holds the words
    // alone. QMap sorts by key, which makes the key lists of two tables comparable whatever order
    // their files use.
    for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i)
        words.insert(meta->property(i).name(), meta->property(i).read(table.get()).toString());
    return words;
}

// Searches the visual children, which also holds a Repeater's items.
QQuickItem* findItem(QQuickItem* item, const QString& name) {
    // The search goes depth first and returns the first item of that name. A null item comes back
    // as null, so a caller can pass the result of a failed cast and check once at the end.
    if (item == nullptr || item->objectName() == name) return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = findItem(child, name)) return found;
    return nullptr;
}

// The order is that of the interface language index: 0 English, 1 Korean, 2 Chinese, 3 French.
const char* const kTableFiles[] = {"Variables.qml", "Variables_ko.qml", "Variables_ch.qml", "Variables_fr.qml"};

// A started manager on the null sound back end in its own data folder.
struct Manager {
    // The home comes first, so it exists before the manager starts and outlives it. A test can
    // reset mgr and still read the files it wrote, or start a second manager on them.
    TestHome home;
    std::unique_ptr<PstMgr> mgr;
    Manager() {
        startSoundTest();
        mgr = std::make_unique<PstMgr>();
    }
    ~Manager() {
        // The manager has to go before the sound engine is shut down, and the home folder is
        // removed after both.
        mgr.reset();
        SQ_Terminate();
    }
};

// In the data folder the parent chose.
int printStartLanguage(int argc, char** argv) {
    // This is the whole program in a child run, so it makes its own application object. The parent
    // reads standard output as one number, so nothing else may be printed there.
    QGuiApplication app(argc, argv);
    startSoundTest();
    int index = -1;
    {
        // The block destroys the manager before SQ_Terminate runs.
        PstMgr mgr;
        index = mgr.getLanguage();
    }
    SQ_Terminate();
    std::printf("%d\n", index);
    return 0;
}

}  // namespace

// Some tests use SettingsFile and UserSession directly, others start a whole Manager, which loads
// the settings as it is made and writes them as it is destroyed. The word table tests need just a
// QML engine and the resources.
class SettingsFilesTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before each data row too, so no row sees the singleton values of the row
    // before.
    void init() { resetSingletons(); }

    // What a settings file leaves in the values that the constructor set before (intro index
    // 5, Korean) and in the singletons' first-start values.
    void loadSettingsFile_data() {
        // A null array and an empty one mean different things here: QByteArray() writes no file,
        // while QByteArray("") writes a file of no bytes, which fails to load with a warning.
        QTest::addColumn<QByteArray>("text");  // null: no file
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<int>("intro");
        QTest::addColumn<int>("language");
        QTest::addColumn<QVariantList>("audio");  // Halvorn, type, master volume
        QTest::addColumn<QVariantList>("piano");  // note names, instrument, keyboard, volume
        QTest::addColumn<int>("lyricSize");

        const QVariantList audioStart{false, 1, 80};
        const QVariantList pianoStart{false, 0, false, 20};
        QTest::newRow("missing file") << QByteArray() << false << 5 << 66 << audioStart << pianoStart << 5;
        // The text breaks off after a readable intro of 3, yet the result is still 5: nothing is
        // taken from a file that doesn't parse as a whole.
        QTest::newRow("not JSON") << QByteArray("{\"intro\": 3, \"audio\": {") << false << 5 << 66 << audioStart
                                  << pianoStart << 5;
        // Valid JSON isn't enough. The root has to be an object, so this array fails like broken
        // text.
        QTest::newRow("JSON array") << QByteArray("[{\"intro\": 3}]") << false << 5 << 66 << audioStart
                                    << pianoStart << 5;
        QTest::newRow("empty file") << QByteArray("") << false << 5 << 66 << audioStart << pianoStart << 5;
        // An empty object does load. The audio values then fall to 0, both type and master volume,
        // while the keyboard volume keeps the 20 it had. The two groups treat a missing key
        // differently.
        QTest::newRow("empty object") << QByteArray("{}") << true << 5 << 66 << QVariantList{false, 0, 0}
                                      << QVariantList{false, 0, false, 20} << 5;
        QTest::newRow("every key")
            << QByteArray("{\"intro\": 3, \"language\": 37, \"audio\": {\"IsHalvorn\": true, \"AudioType\": 4, "
                          "\"MasterVolume\": 100}, \"piano\": {\"NoteNameVisibility\": true, \"InstrumentNo\": 5, "
                          "\"KeyboardVisibility\": true, \"Volume\": 30}, \"staff\": {\"LyricSize\": 7}}")
            << true << 3 << 37 << QVariantList{true, 4, 100} << QVariantList{true, 5, true, 30} << 7;
        QTest::newRow("no MasterVolume, no Volume")
            << QByteArray("{\"audio\": {\"IsHalvorn\": false, \"AudioType\": 3}, \"piano\": {\"InstrumentNo\": 2}}")
            << true << 5 << 66 << QVariantList{false, 3, 0} << QVariantList{false, 2, false, 20} << 5;
        // The stored type 2 reaches the singleton unchanged, although setAudioType would turn it
        // into 1.
        QTest::newRow("AudioType 2 kept") << QByteArray("{\"audio\": {\"AudioType\": 2, \"MasterVolume\": 90}}")
                                          << true << 5 << 66 << QVariantList{false, 2, 90} << pianoStart << 5;
        // A string isn't converted to a number: both "x" and "2" are read as 0, not as a missing
        // key that would leave 66 and 5.
        QTest::newRow("language x") << QByteArray("{\"language\": \"x\", \"intro\": \"2\"}") << true << 0 << 0
                                    << QVariantList{false, 0, 0} << pianoStart << 5;
        // Null counts as missing, so intro, language and keyboard volume keep their earlier
        // values.
        QTest::newRow("language and intro null")
            << QByteArray("{\"language\": null, \"intro\": null, \"piano\": {\"Volume\": null}}") << true << 5 << 66
            << QVariantList{false, 0, 0} << pianoStart << 5;
        // For these older keys a value of the wrong type is read as 0 or false instead of being
        // ignored: the volume "x" gives 0, where a missing volume would leave 20. The fraction 2.5
        // gives an intro of 0 as well.
        QTest::newRow("wrong types")
            << QByteArray("{\"intro\": 2.5, \"audio\": [1, 80], \"piano\": {\"NoteNameVisibility\": 1, "
                          "\"InstrumentNo\": \"4\", \"KeyboardVisibility\": \"true\", \"Volume\": \"x\"}, "
                          "\"staff\": \"big\"}")
            << true << 0 << 66 << QVariantList{false, 0, 0} << QVariantList{false, 0, false, 0} << 5;
        // The limits differ: the master volume is held at 127, the keyboard volume at 100.
        QTest::newRow("volumes out of range")
            << QByteArray("{\"audio\": {\"AudioType\": 1, \"MasterVolume\": 100000}, \"piano\": {\"Volume\": 5000}}")
            << true << 5 << 66 << QVariantList{false, 1, 127} << QVariantList{false, 0, false, 100} << 5;
        QTest::newRow("negative volumes")
            << QByteArray("{\"audio\": {\"AudioType\": 1, \"MasterVolume\": -4}, \"piano\": {\"Volume\": -1}}")
            << true << 5 << 66 << QVariantList{false, 1, 0} << QVariantList{false, 0, false, 0} << 5;
    }
    void loadSettingsFile() {
        QFETCH(QByteArray, text);
        TestHome home;
        SettingsFile file(home.path());
        if (!text.isNull()) writeFile(file.path(), text);
        SettingsFile::Values values{5, 66};
        StaffSetting staff;
        QFETCH(bool, loaded);
        {
            // A missing file is a first start, not an error.
            WarningLog log;
            QCOMPARE(file.load(&values, &staff), loaded);
            // A file that is there but can't be used logs exactly one warning; a loaded or missing
            // file logs none.
            QCOMPARE(log.lines.size(), loaded || text.isNull() ? 0 : 1);
            if (!log.lines.isEmpty()) QVERIFY(log.lines[0].startsWith("Couldn't open save file."));
        }
        QTEST(values.introIndex, "intro");
        QTEST(values.language, "language");
        const AudioSetting* audio = AudioSetting::instance();
        QTEST((QVariantList{audio->isHalvorn(), audio->audioType(), audio->mMasterVolume}), "audio");
        const PianoSetting* piano = PianoSetting::instance();
        QTEST((QVariantList{piano->noteNameVisible(), piano->instrumentNo(), piano->keyboardVisible(), piano->volume()}),
              "piano");
        QTEST(staff.mLyricSize, "lyricSize");
    }

    // The settings pages' choices that the file keeps besides the older keys: a file without
    // them leaves the first-start values, numbers out of range are held, other types ignored.
    void pageChoicesInTheFile_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QVariantList>("chosen");
        // note size, bar numbers, spacing, bars a line, key signature on and its colour, cursor
        // on, type and colours, count-in on, type, in sections, start delay on and its seconds,
        // the click's sound, volume and ranges, hand colours right and left, lit melody keys; the
        // practice mode and its units (match, delay, quantizing, duration); printed lyrics hidden,
        // repeat bars; the staves chosen
        const QVariantList start{30, 1, 0, 4, false, "#ff0000", true, 0, "#ff0000", "#5b8a00", true, 0, true, true,
                                 2, 2, 64, false, false, "#d89191", "#a4eea4", true,
                                 21, 4, 4, 4, 4, false, 0, -1};
        // Volume and lyric size were in the file before these choices, and they aren't in the
        // compared list. A file with just those keys must therefore give the first-start values
        // throughout.
        QTest::newRow("older file") << QByteArray("{\"staff\": {\"LyricSize\": 7}, \"piano\": {\"Volume\": 30}}")
                                    << start;
        // TickColor is a signed 32-bit number, unlike the other colours, which are "#rrggbb"
        // strings. Here -14663425 is 0xff2040ff, so the list expects "#2040ff". The metronome's
        // sound and volume are in "countIn", and the hand colours in "piano".
        QTest::newRow("every choice")
            << QByteArray("{\"staff\": {\"NoteSize\": 46, \"PartNoType\": 2, \"StaffStyle\": 1, \"PartCount\": 6, "
                          "\"KeySigned\": true, \"KeySignColor\": \"#00ff00\", \"TickEnabled\": false, "
                          "\"TickType\": 1, \"TickColor\": -14663425, \"BeatColor\": \"#112233\", "
                          "\"CountInEnabled\": false, \"CountInType\": 1, \"SectCountInEnabled\": false, "
                          "\"StartDelayEnabled\": false, \"StartDelaySeconds\": 7}, "
                          "\"countIn\": {\"MetronomeSound\": 0, \"Volume\": 100, \"MetronomeToEnd\": true, "
                          "\"LoopMetronomeToEnd\": true}, \"piano\": {\"RightHandColor\": \"#2040ff\", "
                          "\"LeftHandColor\": \"#20c040\", \"HighlightMelody\": false}, "
                          "\"practice\": {\"Mode\": 12, \"TimeForMatch\": 0, \"DelayForMatch\": 2, "
                          "\"Quantizing\": 1, \"Duration\": 4}, \"print\": {\"HideLyrics\": true, "
                          "\"RepeatBars\": 1}}")
            << QVariantList{46, 2, 1, 6, true, "#00ff00", false, 1, "#2040ff", "#112233", false, 1, false, false,
                            7, 0, 100, true, true, "#2040ff", "#20c040", false, 12, 0, 2, 1, 4, true, 1, -1};
        // The staves choice is the last value of the list, and -1 there stands for no choice made.
        // The lambda is called on the spot to change a copy of the start list.
        QTest::newRow("staves chosen") << QByteArray("{\"staff\": {\"Staves\": 1}}") << [&] {
            QVariantList chosen = start;
            chosen.last() = 1;
            return chosen;
        }();
        QTest::newRow("out of range")
            << QByteArray("{\"staff\": {\"NoteSize\": 5000, \"PartNoType\": 0, \"StaffStyle\": 9, \"PartCount\": 0, "
                          "\"TickType\": -2, \"CountInType\": 3, \"StartDelaySeconds\": 99}, "
                          "\"countIn\": {\"MetronomeSound\": -3, \"Volume\": 300}, "
                          "\"practice\": {\"Mode\": 30, \"TimeForMatch\": 3, \"DelayForMatch\": -1, "
                          "\"Quantizing\": 1.5, \"Duration\": 9}, \"print\": {\"RepeatBars\": 7}}")
            << QVariantList{100, 1, 1, 2, false, "#ff0000", true, 0, "#ff0000", "#5b8a00", true, 1, true, true,
                            10, 0, 127, false, false, "#d89191", "#a4eea4", true, 21, 4, 4, 4, 4, false, 1, -1};
        // What a cast host could write before its values were held: the next song opens within range.
        QTest::newRow("a host's staff values") << QByteArray("{\"staff\": {\"StaffStyle\": 2147483647, "
                                                             "\"PartNoType\": 2147483647}}") << [&] {
            // Places 1 and 2 of the list are the bar number type and the staff style, whose
            // largest values are 2 and 1.
            QVariantList chosen = start;
            chosen[1] = 2;
            chosen[2] = 1;
            return chosen;
        }();
        // A negative choice is held at 0, so a file can't bring back the -1 of no choice this way.
        QTest::newRow("staves out of range") << QByteArray("{\"staff\": {\"Staves\": -4}}") << [&] {
            QVariantList chosen = start;
            chosen.last() = 0;
            return chosen;
        }();
        // Unlike the older keys, these keep their start values when the type is wrong. "#123456"
        // is a proper colour but is ignored for TickColor, which has to be a number, and a 5 is
        // ignored for BeatColor, which has to be a string.
        QTest::newRow("wrong types")
            << QByteArray("{\"staff\": {\"NoteSize\": \"46\", \"KeySigned\": 1, \"KeySignColor\": \"nonsense\", "
                          "\"TickColor\": \"#123456\", \"BeatColor\": 5, \"StartDelaySeconds\": null}, "
                          "\"countIn\": [1, 2], \"piano\": {\"RightHandColor\": \"nonsense\", "
                          "\"LeftHandColor\": 7, \"HighlightMelody\": \"no\"}, "
                          "\"practice\": {\"Mode\": \"12\", \"TimeForMatch\": true, \"Duration\": null}, "
                          "\"print\": {\"HideLyrics\": 1, \"RepeatBars\": \"1\"}}")
            << start;
        QTest::newRow("no practice mode")
            << QByteArray("{\"practice\": {\"Mode\": 0}}") << start;
        // A mode is the play choice times ten plus the edit choice. The last digit of 13 would be
        // an edit choice of 3, and the page has just 0 to 2.
        QTest::newRow("no edit choice")
            << QByteArray("{\"practice\": {\"Mode\": 13}}") << start;
        // A mode that neither the practice page nor the practice dialog shows keeps the value;
        // every mode that one of them shows comes back (21 is the first start's).
        for (const int unshown : {1, 2, 9, 19, 23, 29, -12, 112, 1012}) {
            QTest::addRow("practice mode %d not shown", unshown)
                << QByteArray("{\"practice\": {\"Mode\": ") + QByteArray::number(unshown) + "}}" << start;
        }
        for (const int shown : {10, 11, 12, 20, 22}) {
            QVariantList chosen = start;
            // Place 22 of the list is the practice mode.
            chosen[22] = shown;
            QTest::addRow("practice mode %d", shown)
                << QByteArray("{\"practice\": {\"Mode\": ") + QByteArray::number(shown) + "}}" << chosen;
        }
    }
    void pageChoicesInTheFile() {
        QFETCH(QByteArray, text);
        TestHome home;
        SettingsFile file(home.path());
        writeFile(file.path(), text);
        // Both objects keep their default values here, so a key missing from the file shows the
        // defaults that a first start has.
        SettingsFile::Values values;
        StaffSetting staff;
        QVERIFY(file.load(&values, &staff));
        const PianoSetting* piano = PianoSetting::instance();
        const RtSetting* rt = RtSetting::instance();
        const PrintSetting* print = PrintSetting::instance();
        // The order has to match the columns described above the start list. The values come from
        // five places: the staff settings, the Values struct and the piano, practice and print
        // singletons.
        const QVariantList read{staff.mNoteSize, staff.mPartNoType, staff.mStaffStyle, staff.mPartCount,
                                staff.mKeySigned, staff.mKeySignColor.name(), staff.mTickEnabled, staff.mTickType,
                                QColor(static_cast<QRgb>(staff.mTickColor)).name(), staff.mBeatColor.name(),
                                staff.mCountInEnabled, staff.mCountInType, staff.mSectCountInEnabled,
                                staff.mStartDelayEnabled, staff.mStartDelaySeconds, values.metronomeSound,
                                values.countInVolume, values.metronomeToEnd, values.loopMetronomeToEnd,
                                QColor(piano->handColor(0)).name(), QColor(piano->handColor(1)).name(),
                                piano->highlightMelody(), values.practiceMode, rt->timeForMatch(),
                                rt->delayForMatch(), rt->quantizing(), rt->duration(), print->lyricsHidden(),
                                print->repeatBars, staff.mStavesChoice};
        QTEST(read, "chosen");
        // What was read is written back as it was read.
        TestHome again;
        SettingsFile copy(again.path());
        // Piano, practice and print choices aren't passed in; save takes them from the singletons,
        // so they must still hold the loaded values at this point.
        QVERIFY(copy.save(values, staff));
        SettingsFile::Values reread;
        StaffSetting restaff;
        // Without this reset the singletons would still hold the first file's values, and the
        // second load could leave them untouched unnoticed.
        resetSingletons();
        QVERIFY(copy.load(&reread, &restaff));
        QJsonObject first;
        staff.writeJson(first);
        QJsonObject second;
        restaff.writeJson(second);
        QCOMPARE(second, first);
        // Saving writes the intro index one higher than it was, so the reread value differs by
        // design and is levelled before the comparison.
        reread.introIndex = values.introIndex;
        QCOMPARE(copy.toJson(reread, restaff), copy.toJson(values, staff));
    }

    // Each practice mode chosen as the practice page or the practice dialog hands it over is
    // the mode at the next start.
    void aChosenPracticeModeComesBack_data() {
        QTest::addColumn<int>("play");    // the page's play choice: 1 "Right Hand", 2 "Both"
        QTest::addColumn<int>("edit");    // the page's edit choice: 0 "Right Hand", 1 "Both", 2 "Off"
        QTest::addColumn<int>("dialog");  // then the practice dialog's mode; 0 none
        QTest::addColumn<int>("mode");
        const char* const kPlay[] = {"", "Right Hand", "Both"};
        const char* const kEdit[] = {"Right Hand", "Both", "Off"};
        // The mode expected from the page is play * 10 + edit: "Right Hand" with "Off" is 1 * 10 +
        // 2 = 12. The six pairs cover 10 to 12 and 20 to 22.
        for (int play = 1; play <= 2; ++play)
            for (int edit = 0; edit <= 2; ++edit)
                QTest::addRow("page: play %s, edit %s", kPlay[play], kEdit[edit])
                    << play << edit << 0 << play * 10 + edit;
        // The dialog's choice replaces both of the page's: play 2 and edit 2 would give 22, and
        // the dialog turns that into 10.
        QTest::newRow("dialog: Right Hand") << 2 << 2 << 10 << 10;
        QTest::newRow("dialog: Both") << 1 << 2 << 21 << 21;
    }
    void aChosenPracticeModeComesBack() {
        QFETCH(int, play);
        QFETCH(int, edit);
        QFETCH(int, dialog);
        Manager manager;
        manager.mgr->setPlayMode(play);
        manager.mgr->setRtEditMode(edit);
        // The dialog has to come after the two page setters, because each of them changes the mode
        // again.
        if (dialog != 0) manager.mgr->setRtMode(dialog);
        QTEST(manager.mgr->getRtMode(), "mode");
        // Destroying the manager writes the settings file. The singletons are then reset, so the
        // mode the new manager reports has to come from that file in the same home.
        manager.mgr.reset();
        resetSingletons();
        manager.mgr = std::make_unique<PstMgr>();
        QTEST(manager.mgr->getRtMode(), "mode");
    }

    void readingTakesAudioTypeAsItIsTheSetterDoesNot() {
        // The setter turns 2 into 1 and takes 3 as it is. Loading a file follows another path, as
        // the "AudioType 2 kept" row shows.
        AudioSetting::instance()->setAudioType(2);
        QCOMPARE(AudioSetting::instance()->audioType(), 1);
        AudioSetting::instance()->setAudioType(3);
        QCOMPARE(AudioSetting::instance()->audioType(), 3);
    }

    // Reading a file touches neither the keyboard sound nor the real-time volume.
    void readingAppliesNothing() {
        TestHome home;
        startSoundTest();
        SettingsFile file(home.path());
        writeFile(file.path(), "{\"piano\": {\"InstrumentNo\": 3, \"Volume\": 40}}");
        SettingsFile::Values values;
        StaffSetting staff;
        QVERIFY(file.load(&values, &staff));
        QCOMPARE(PianoSetting::instance()->volume(), 40);
        // The loaded volume of 40 is in the singleton by now, yet the list of engine calls is
        // still empty: passing values to the sound engine is a separate step.
        QCOMPARE(sqCalls(), QJsonArray());
    }

    // A first start writes every key with the first-start values; the next start reads them
    // back and writes "intro" 2.
    void firstAndSecondStart() {
        // Neither file is there yet, which is no error.
        auto log = std::make_unique<WarningLog>();
        // The log starts before the manager, so it catches what the constructor warns about, and
        // it is dropped early so that later messages go their usual way. The check filters for the
        // one text, since a start may log other warnings.
        Manager first;
        QCOMPARE(log->lines.filter("Couldn't open save file."), QStringList());
        log.reset();
        const QString settingsPath = SettingsFile(first.home.path()).path();
        const QString userPath = UserSession::filePath(first.home.path());
        // Starting alone writes no settings file; it appears when the manager is destroyed below.
        QVERIFY(!QFile::exists(settingsPath));
        first.mgr->loadUserFile();
        QVERIFY(!UserSession::instance()->isLoggedIn());
        first.mgr->saveUserFile();
        first.mgr.reset();

        const QJsonObject settings = readObject(settingsPath);
        // The file holds the index for the next start: this one ran with 0 and writes 1.
        QCOMPARE(settings.value("intro"), QJsonValue(1));
        QCOMPARE(settings.value("audio").toObject(),
                 (QJsonObject{{"IsHalvorn", false}, {"AudioType", 1}, {"MasterVolume", 80}}));
        QCOMPARE(settings.value("piano").toObject(),
                 (QJsonObject{{"NoteNameVisibility", false}, {"InstrumentNo", 0}, {"KeyboardVisibility", false},
                              {"Volume", 20}, {"RightHandColor", "#d89191"}, {"LeftHandColor", "#a4eea4"},
                              {"HighlightMelody", true}}));
        QCOMPARE(settings.value("countIn").toObject(),
                 (QJsonObject{{"MetronomeSound", 2}, {"Volume", 64}, {"MetronomeToEnd", false},
                              {"LoopMetronomeToEnd", false}}));
        QJsonObject staff;
        StaffSetting().writeJson(staff);
        QCOMPARE(settings.value("staff"), staff.value("staff"));
        // No "Staves" until the user chooses: each song shows its own staves.
        QVERIFY(!settings.value("staff").toObject().contains("Staves"));
        QCOMPARE(settings.value("practice").toObject(),
                 (QJsonObject{{"Mode", 21}, {"TimeForMatch", 4}, {"DelayForMatch", 4}, {"Quantizing", 4},
                              {"Duration", 4}}));
        QCOMPARE(settings.value("print").toObject(), (QJsonObject{{"HideLyrics", false}, {"RepeatBars", 0}}));
        // The full key list makes an added or dropped group fail here. The language has no fixed
        // expected value, since on a first start it follows the system. QJsonObject returns its
        // keys sorted, hence the alphabetical order.
        QCOMPARE(settings.keys(),
                 (QStringList{"audio", "countIn", "intro", "language", "piano", "practice", "print", "staff"}));

        const QJsonObject user = readObject(userPath).value("user").toObject();
        QCOMPARE(user.keys(), (QStringList{"f_del", "f_gid", "f_result", "f_sbj1", "f_the", "f_tit2", "f_typ1",
                                           "f_typ2", "f_uid", "f_usr1", "f_wd"}));
        // Without a login the fields are still written, as empty strings.
        for (const QJsonValue& value : user) QCOMPARE(value, QJsonValue(QString()));
        struct stat info {};
        QCOMPARE(stat(QFile::encodeName(userPath).constData(), &info), 0);
        // The mask drops the file type bits and keeps the permissions: the owner may read and
        // write, and nobody else has access, because the file holds the account's login values.
        QCOMPARE(info.st_mode & 07777, 0600u);

        std::unique_ptr<PstMgr> second = std::make_unique<PstMgr>();
        // The second start reads the 1 that the first one wrote, and writes 2 when it ends.
        QCOMPARE(second->introIndex(), 1);
        second.reset();
        QCOMPARE(readObject(settingsPath).value("intro"), QJsonValue(2));
    }

    void setLanguage_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("shown");
        // The interface works with an index from 0 to 3, but the file stores the language's
        // QLocale number: index 1 is saved as 66. An index outside the range falls back to
        // English, 0 and 31.
        QTest::addColumn<int>("saved");
        QTest::newRow("English") << 0 << 0 << 31;
        QTest::newRow("Korean") << 1 << 1 << 66;
        QTest::newRow("Chinese") << 2 << 2 << 25;
        QTest::newRow("French") << 3 << 3 << 37;
        QTest::newRow("9") << 9 << 0 << 31;
        QTest::newRow("-1") << -1 << 0 << 31;
    }
    void setLanguage() {
        QFETCH(int, index);
        Manager manager;
        manager.mgr->setLanguage(index);
        QTEST(manager.mgr->getLanguage(), "shown");
        manager.mgr->saveSettings();
        // A missing key reads as -1, which matches no row.
        QTEST(readObject(SettingsFile(manager.home.path()).path()).value("language").toInt(-1), "saved");
    }

    // The manager starts in the system's language unless the settings file names one.
    void startLanguage_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QByteArray>("settings");  // null: no file
        QTest::addColumn<int>("index");
        QTest::newRow("en_US") << "en_US.UTF-8" << QByteArray() << 0;
        QTest::newRow("ko_KR") << "ko_KR.UTF-8" << QByteArray() << 1;
        QTest::newRow("zh_CN") << "zh_CN.UTF-8" << QByteArray() << 2;
        QTest::newRow("fr_FR") << "fr_FR.UTF-8" << QByteArray() << 3;
        QTest::newRow("de_DE") << "de_DE.UTF-8" << QByteArray() << 0;
        // A language number in the file wins over the system's language, while a null in the next
        // row counts as no choice.
        QTest::newRow("ko_KR, file French") << "ko_KR.UTF-8" << QByteArray("{\"language\": 37}") << 3;
        QTest::newRow("ko_KR, file null") << "ko_KR.UTF-8" << QByteArray("{\"language\": null}") << 1;
    }
    void startLanguage() {
        QFETCH(QString, locale);
        QFETCH(QByteArray, settings);
        TestHome home;
        if (!settings.isNull()) writeFile(SettingsFile(home.path()).path(), settings);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // All four variables get the same value, since LC_ALL, LC_MESSAGES and LANGUAGE can each
        // override LANG and one inherited from the caller's shell would decide the result.
        for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"}) env.insert(name, locale);
        env.insert(kPrintLanguageVariable, "1");
        QProcess child;
        child.setProcessEnvironment(env);
        // The test starts its own program again, because the language is taken from the locale a
        // process starts with. The variable set above makes main print the language instead of
        // running the tests.
        child.start(QCoreApplication::applicationFilePath(), QStringList());
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitCode(), 0);
        QTEST(child.readAllStandardOutput().trimmed().toInt(), "index");
    }

    // A login kept across a restart: nine strings, f_result empty, count and the two unkept
    // fields lost; a logout leaves nine empty strings.
    void userFileAcrossRestart() {
        TestHome home;
        UserInfo info;
        // The count isn't written to the file, so it is expected back as -1 and not as 7.
        info.count = 7;
        info.f_uid = "key-1";
        info.f_gid = "g";
        info.f_the = "t";
        info.f_usr1 = "사용자@example.kr";
        info.f_typ1 = "1";
        info.f_typ2 = "2";
        info.f_tit2 = "Name";
        info.f_sbj1 = "010";
        info.f_del = "d";
        info.f_wd = "w";
        info.f_result = "ok";
        UserSession::instance()->setAccount(info);
        // setAccount already clears f_result, so the "ok" doesn't even reach the session, let
        // alone the file.
        QCOMPARE(UserSession::instance()->account().f_result, QByteArray());
        QVERIFY(UserSession::instance()->saveToFile(home.path()));
        // Dropping the session makes the load below start from nothing but the file.
        UserSession::destroyInstance();

        const QJsonObject user = readObject(UserSession::filePath(home.path())).value("user").toObject();
        // The whole object is compared, so a key such as the count turning up in the file would
        // fail here. The address with Korean letters checks that the bytes are treated as UTF-8 on
        // the way out, and on the way back below.
        QCOMPARE(user, (QJsonObject{{"f_uid", "key-1"}, {"f_gid", "g"}, {"f_the", "t"},
                                    {"f_usr1", QString::fromUtf8("사용자@example.kr")}, {"f_typ1", "1"},
                                    {"f_typ2", "2"}, {"f_tit2", "Name"}, {"f_sbj1", "010"}, {"f_del", "d"},
                                    {"f_wd", "w"}, {"f_result", ""}}));

        QVERIFY(UserSession::instance()->loadFromFile(home.path()));
        const UserInfo& loaded = UserSession::instance()->account();
        QVERIFY(UserSession::instance()->isLoggedIn());
        QCOMPARE(loaded.count, -1);
        QCOMPARE(loaded.f_usr1, info.f_usr1);
        QCOMPARE(loaded.f_wd, QByteArray("w"));
        QCOMPARE(loaded.f_tit2, QByteArray("Name"));
        QCOMPARE(loaded.f_del, QByteArray("d"));

        UserSession::instance()->setAccount(UserInfo());
        QVERIFY(UserSession::instance()->saveToFile(home.path()));
        UserSession::destroyInstance();
        // Loading succeeds because the file is well formed; whether someone is logged in is a
        // separate question, and the empty strings answer it with no.
        QVERIFY(UserSession::instance()->loadFromFile(home.path()));
        QVERIFY(!UserSession::instance()->isLoggedIn());
    }

    // What a user file leaves in a session that held "before".
    void loadUserFile_data() {
        QTest::addColumn<QByteArray>("text");  // null: no file
        QTest::addColumn<QByteArray>("uid");
        QTest::addColumn<QByteArray>("gid");
        QTest::addColumn<bool>("loaded");
        // A load that fails leaves the session's account as it was, "before" and "g0".
        QTest::newRow("missing file") << QByteArray() << QByteArray("before") << QByteArray("g0") << false;
        QTest::newRow("not JSON") << QByteArray("{\"user\": {\"f_uid\": ") << QByteArray("before") << QByteArray("g0")
                                  << false;
        QTest::newRow("JSON string") << QByteArray("\"user\"") << QByteArray("before") << QByteArray("g0") << false;
        // A load that succeeds replaces the account as a whole. Fields missing from the file
        // become empty, so nothing of the earlier account is mixed in.
        QTest::newRow("no user") << QByteArray("{}") << QByteArray() << QByteArray() << true;
        // The number 12 isn't turned into text: f_uid becomes empty, while the valid f_gid beside
        // it is still taken.
        QTest::newRow("wrong types") << QByteArray("{\"user\": {\"f_uid\": 12, \"f_gid\": \"g1\"}}") << QByteArray()
                                     << QByteArray("g1") << true;
        QTest::newRow("user") << QByteArray("{\"user\": {\"f_uid\": \"k\", \"f_result\": \"r\"}}") << QByteArray("k")
                              << QByteArray() << true;
    }
    void loadUserFile() {
        QFETCH(QByteArray, text);
        TestHome home;
        if (!text.isNull()) writeFile(UserSession::filePath(home.path()), text);
        UserInfo before;
        before.f_uid = "before";
        before.f_gid = "g0";
        UserSession::instance()->setAccount(before);
        QFETCH(bool, loaded);
        {
            WarningLog log;
            QCOMPARE(UserSession::instance()->loadFromFile(home.path()), loaded);
            QCOMPARE(log.lines.size(), loaded || text.isNull() ? 0 : 1);
        }
        QTEST(UserSession::instance()->account().f_uid, "uid");
        QTEST(UserSession::instance()->account().f_gid, "gid");
        // This holds for the last row too, whose file has "r" in f_result: the field isn't
        // restored from the file.
        QCOMPARE(UserSession::instance()->account().f_result, QByteArray());
    }

    // A write that fails half-way leaves the previous file whole.
    void failedWriteKeepsOldFile_data() {
        QTest::addColumn<bool>("userFile");
        QTest::newRow("settings file") << false;
        QTest::newRow("user file") << true;
    }
    void failedWriteKeepsOldFile() {
        QFETCH(bool, userFile);
        TestHome home;
        const QString path = userFile ? UserSession::filePath(home.path()) : SettingsFile(home.path()).path();
        const QByteArray old = "{\"old\": true}";
        writeFile(path, old);
        UserInfo info;
        // These 35 characters alone exceed the limit of 24, so the user file can't be written in
        // full. The old text has 13 and fits.
        info.f_uid = "a key long enough to pass the limit";
        UserSession::instance()->setAccount(info);
        // Besides hiding the warning, this makes the test fail if the warning doesn't come.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Couldn't open save file\\."));
        bool saved = true;
        {
            // The limit has to end with the block, before the results are checked and reported.
            FileSizeLimit limit(24);
            saved = userFile ? UserSession::instance()->saveToFile(home.path())
                             : SettingsFile(home.path()).save({0, 31}, StaffSetting());
        }
        QVERIFY(!saved);
        QCOMPARE(readFile(path), old);
        // Hidden files are listed too, so a temporary file left beside the old one would be found.
        QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QFileInfo(path).fileName()});
    }

    // The largest intro index is saved without overflow and reads back as 0.
    void largestIntroIndex() {
        TestHome home;
        SettingsFile file(home.path());
        QVERIFY(file.save({INT_MAX, 31}, StaffSetting()));
        // Saving adds one to 2147483647. The result, 2147483648, doesn't fit an int, so it is read
        // as a double here, and loading it as an int gives 0.
        QCOMPARE(readObject(file.path()).value("intro").toDouble(), 2147483648.0);
        // The 5 shows that the 0 below was set by the load and isn't just left over.
        SettingsFile::Values values{5, 31};
        StaffSetting staff;
        QVERIFY(file.load(&values, &staff));
        QCOMPARE(values.introIndex, 0);
    }

    void wordTablesHoldTheSameKeys() {
        QQmlEngine engine;
        const QMap<QString, QString> english = wordTable(&engine, kTableFiles[0]);
        // A table that fails to load is empty, and four empty tables would agree with each other.
        QVERIFY(english.size() > 40);
        for (const char* file : kTableFiles) {
            const QMap<QString, QString> table = wordTable(&engine, file);
            QCOMPARE(table.keys(), english.keys());
            // Texts are trimmed first, so a word made of spaces counts as missing.
            for (auto it = table.cbegin(); it != table.cend(); ++it)
                QVERIFY2(!it.value().trimmed().isEmpty(), qPrintable(QString(file) + " " + it.key()));
        }
    }

    // Every wordset key a page of the program reads is in the tables.
    void pagesReadKnownKeys() {
        QQmlEngine engine;
        const QMap<QString, QString> english = wordTable(&engine, kTableFiles[0]);
        // The group captures the name after the dot: "wordset.pst_cast" gives "pst_cast". A key
        // put together at run time isn't found this way.
        const QRegularExpression use("\\bwordset\\.(\\w+)");
        int uses = 0;
        QDirIterator it(":/svresources/qml", {"*.qml", "*.js"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString text = QString::fromUtf8(readFile(path));
            for (auto match = use.globalMatch(text); match.hasNext(); ++uses) {
                const QString key = match.next().captured(1);
                QVERIFY2(english.contains(key), qPrintable(path + ": " + key));
            }
        }
        // If the folder moved or the pages read their words by another name, the loop would find
        // nothing to check; this count catches that.
        QVERIFY(uses >= 5);
    }

    void languageTablesPick_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("settings");
        QTest::newRow("English") << 0 << "Settings";
        QTest::newRow("Korean") << 1 << QString::fromUtf8("설정");
        QTest::newRow("Chinese") << 2 << QString::fromUtf8("设置");
        QTest::newRow("French") << 3 << QString::fromUtf8("Réglages");
        // An index without a table shows English.
        QTest::newRow("other") << 7 << "Settings";
    }
    void languageTablesPick() {
        QFETCH(int, language);
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData(QString("import QtQuick 2.15\nimport \"qrc:/svresources/qml/words\"\n"
                                  "LanguageTables { language: %1 }")
                              .arg(language)
                              .toUtf8(),
                          QUrl("qrc:/language_tables_test.qml"));
        // The component is built from text, so a mistake in it appears when the object is created,
        // as a null with the reason in errorString.
        std::unique_ptr<QObject> tables(component.create());
        QVERIFY2(tables != nullptr, qPrintable(component.errorString()));
        QTEST(tables->property("wordset").value<QObject*>()->property("pst_settings").toString(), "settings");
    }

    // The sound and instrument pages speak the chosen language: no text of theirs stays English.
    void soundPagesSpeakTheLanguage_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("library");
        QTest::addColumn<QStringList>("alike");  // words that are spelt the same in the language
        QTest::newRow("French") << 3 << QString::fromUtf8("Banque de sons") << QStringList{"Instrument", "Volume"};
        QTest::newRow("Korean") << 1 << QString::fromUtf8("사운드 라이브러리") << QStringList();
        QTest::newRow("Chinese") << 2 << QString::fromUtf8("音色库") << QStringList();
    }
    void soundPagesSpeakTheLanguage() {
        QFETCH(int, language);
        QFETCH(QString, library);
        QFETCH(QStringList, alike);
        Manager manager;
        QQmlEngine engine;
        // The names have to be in the context before the page is created, since its bindings look
        // them up at that moment. The manager is declared before the engine and the page, so it
        // outlives both.
        engine.rootContext()->setContextProperty("pstMgr", manager.mgr.get());
        for (const auto& [name, object] : manager.mgr->contextObjects()) engine.rootContext()->setContextProperty(name, object);
        QQmlComponent component(&engine);
        // The root item carries the wordset property, the name by which the pages read their
        // words. The two dialogs are included so that their texts are checked along with the tabs.
        component.setData(QString("import QtQuick 2.15\nimport \"qrc:/svresources/qml/words\"\n"
                                  "import \"qrc:/svresources/qml/sound\"\n"
                                  "Item { width: 900; height: 1400; LanguageTables { id: tables; language: %1 }\n"
                                  "readonly property QtObject wordset: tables.wordset\n"
                                  "VolumeSettingTab { width: 900; height: 500 }\n"
                                  "InstrumnetSettingTab { y: 500; width: 900; height: 400 }\n"
                                  "HighSoundDlg { objectName: \"question\" }\nWarningDlg { objectName: \"warning\" } }")
                              .arg(language)
                              .toUtf8(),
                          QUrl("qrc:/sound_pages_test.qml"));
        std::unique_ptr<QObject> page(component.create());
        QVERIFY2(page != nullptr, qPrintable(component.errorString()));
        // The comparison is exact and case counts, which is why "Right hand" and "Right Hand" are
        // both listed.
        const QStringList english = {"Audio device", "Install ASIO driver", "Sound library", "High quality", "General",
                                     "Download", "Master volume", "Both hands", "Right hand", "Right Hand",
                                     "Left hand", "Instrument", "Volume", "Reverb"};
        QStringList texts;
        // A std::function is used because the function calls itself. It follows both the object
        // children and the visual children, since an item can have a visual parent other than its
        // owner. Some objects are met twice, which only repeats a text in the list.
        std::function<void(QObject*)> collect = [&](QObject* object) {
            for (const char* property : {"text", "title"}) {
                // An object without that property gives an invalid value, which the type check
                // skips.
                const QVariant value = object->property(property);
                if (value.type() == QVariant::String && !value.toString().isEmpty()) texts << value.toString();
            }
            for (QObject* child : object->children()) collect(child);
            if (auto* item = qobject_cast<QQuickItem*>(object))
                for (QQuickItem* child : item->childItems()) collect(child);
        };
        collect(page.get());
        // This shows that texts were collected at all and that they come from the chosen table;
        // with an empty list the loop below would pass.
        QVERIFY(texts.contains(library));
        for (const QString& text : texts) {
            // A text fails only if it equals an English word as a whole and isn't spelt the same
            // in the language: "Volume" passes in French but fails in Korean.
            QVERIFY2(!english.contains(text) || alike.contains(text), qPrintable(text));
            QVERIFY2(!text.contains("high-quality sound library"), qPrintable(text));
        }
    }

    // The download notices name the sound page's button as the page shows it in the language.
    void downloadNoticesNameTheButtonAsThePageDoes_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("table");
        // The notices take a QLocale language number, not the interface index from 0 to 3, so each
        // row pairs that number with its word table.
        QTest::newRow("English") << int(QLocale::English) << kTableFiles[0];
        QTest::newRow("Korean") << int(QLocale::Korean) << kTableFiles[1];
        QTest::newRow("Chinese") << int(QLocale::Chinese) << kTableFiles[2];
        QTest::newRow("French") << int(QLocale::French) << kTableFiles[3];
    }
    void downloadNoticesNameTheButtonAsThePageDoes() {
        QFETCH(int, language);
        QFETCH(QString, table);
        QQmlEngine engine;
        const QString button = wordTable(&engine, table).value("pst_high_quality");
        // Every string contains the empty one, so a missing button word would make both checks
        // below pass.
        QVERIFY(!button.isEmpty());
        SoundDownload::FailedFile file;
        file.name = "piano.sf2";
        const QString failed = soundDownloadFailureText({file}, language);
        QVERIFY2(failed.contains(button), qPrintable(failed));
        const QString stalled = audioNoticeText(AudioNotice::DownloadStalled, language);
        QVERIFY2(stalled.contains(button), qPrintable(stalled));
    }

    void frenchSaysCastAsCasting() {
        QQmlEngine engine;
        const QMap<QString, QString> french = wordTable(&engine, kTableFiles[3]);
        QCOMPARE(french.value("pst_cast"), QString("Diffusion"));
        QCOMPARE(french.value("pst_client_mode"), QString::fromUtf8("Mode invité"));
    }

    // The settings page's language tab stores the choice and says when it shows.
    void languageTabChoosesLanguage() {
        Manager manager;
        // Korean is set before the page exists, so its tables load in Korean and the matching
        // button starts out checked.
        manager.mgr->setLanguage(1);
        QQmlEngine engine;
        engine.rootContext()->setContextProperty("pstMgr", manager.mgr.get());
        manager.mgr->exposeFxModels(engine.rootContext());
        QQmlComponent component(&engine);
        component.setData("import QtQuick 2.15\nimport \"qrc:/svresources/qml/words\"\n"
                          "import \"qrc:/svresources/qml/settings\"\n"
                          "Item { width: 700; height: 600; LanguageTables { id: tables; language: pstMgr.getLanguage() }\n"
                          "readonly property QtObject wordset: tables.wordset\n"
                          "SettingTabView { anchors.fill: parent; currentTab: 1 } }",
                          QUrl("qrc:/language_tab_test.qml"));
        std::unique_ptr<QObject> page(component.create());
        QVERIFY2(page != nullptr, qPrintable(component.errorString()));
        auto* root = qobject_cast<QQuickItem*>(page.get());
        // The buttons are named "language" plus the interface index. A wrong name gives null,
        // which the check below reports for the three items together.
        QQuickItem* korean = findItem(root, "language1");
        QQuickItem* french = findItem(root, "language3");
        QQuickItem* note = findItem(root, "nextStartNote");
        QVERIFY(korean != nullptr && french != nullptr && note != nullptr);
        QVERIFY(korean->property("checked").toBool());
        QVERIFY(!note->property("visible").toBool());
        // This emits the button's clicked signal directly, so no window or mouse position is
        // needed.
        QVERIFY(QMetaObject::invokeMethod(french, "clicked"));
        QCOMPARE(manager.mgr->getLanguage(), 3);
        QVERIFY(french->property("checked").toBool());
        QVERIFY(note->property("visible").toBool());
        // The choice is already French, but the note is still in Korean: the open page keeps its
        // language, and the note says the new one applies from the next start.
        QCOMPARE(note->property("text").toString(), QString::fromUtf8("새 언어는 다음 실행부터 적용됩니다."));
    }
};

int main(int argc, char** argv) {
    // The child run branches off before the application object is made, because printStartLanguage
    // makes its own and a process can hold just one. This is also why the file has its own main
    // and not a Qt Test macro.
    if (qEnvironmentVariableIsSet(kPrintLanguageVariable)) return printStartLanguage(argc, argv);
    QGuiApplication app(argc, argv);
    SettingsFilesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "settings_files_test.moc"
