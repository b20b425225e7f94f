// The effect models, preset files and Effects-page methods against the real sound engine
// (started without an audio device).
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTextStream>
#include <QtTest>

#include <cmath>
#include <memory>

#include "audio/fx_param.h"
#include "audio/fx_param_models.h"
#include "shell/pstmgr.h"
#include "sonteq.h"
#include "sonteq_test.h"
#include "test_files.h"
#include "test_home.h"

namespace {

// Gives a parameter's engine name in the spelling of the preset files' attributes. The cast
// changes only the pointer type, since the engine and Qt name their 16-bit text units differently.
QString attributeOf(int effect, int index) {
    return QFxParam::toAttributeName(reinterpret_cast<const ushort*>(SQ_FxGetParamName(effect, index)));
}

// [effect, program] of every SQ_FxSetCurrentProgram call in the engine's log.
QList<QPair<int, int>> programChoices() {
    // Takes the pairs in the order of the calls, so a test can check both which programs were
    // chosen and that no others were. Text that doesn't parse gives an empty list, not an error.
    QList<QPair<int, int>> out;
    const QJsonObject log = QJsonDocument::fromJson(SQT_Log()).object();
    for (const QJsonValue& call : log["calls"].toArray()) {
        const QJsonArray c = call.toArray();
        // Element 0 is the function's name and its arguments follow: an entry for effect 2 and
        // program 9 gives the pair (2, 9).
        if (c[0].toString() == "SQ_FxSetCurrentProgram") out << qMakePair(c[1].toInt(), c[2].toInt());
    }
    return out;
}

// A file that can't be opened gives an empty list, just as an empty one does. Empty parts are
// skipped so that the newline after the last program doesn't count as a line of its own.
QStringList lines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

// Values of a program as the engine holds them, read back by applying it.
QVector<float> programValues(int effect, int program) {
    // Reading has a side effect: the program stays current and the call is logged. A test that
    // looks at the log afterwards has to clear it first.
    SQ_FxSetCurrentProgram(effect, program);
    QVector<float> values;
    for (int i = 0; i < SQ_FxGetParamNum(effect); ++i) values << SQ_FxGetParamValue(effect, i);
    return values;
}

// Compares as many parameters as the list holds, from index 0, so an empty list matches anything.
// The tolerance of 0.003 is in the engine's normalised units.
bool matchesCurrent(int effect, const QVector<float>& values) {
    for (int i = 0; i < values.size(); ++i)
        if (std::fabs(SQ_FxGetParamValue(effect, i) - values[i]) > 0.003f) return false;
    return true;
}

}  // namespace

// Each test runs with a home folder, engine and manager of its own. Most tests act through the
// manager or the preset functions and then ask the engine for its values or its call log. The
// effects are known by number throughout: 0 to 2 are the master's equaliser, compressor and
// reverb, 3 is the microphone's equaliser, 6 its delay and 7 its reverb with delay.
class FxPresetsTest : public QObject {
    Q_OBJECT
private:
    // Has to be there before the manager, which installs its preset files into it, and is removed
    // after the manager.
    std::unique_ptr<TestHome> home_;
    std::unique_ptr<PstMgr> mgr_;
    // The percentages the manager passed on for the master volume, in order; no mixer is moved.
    QList<int> masterVolumes_;

    // A new manager: it installs missing preset files, starts the engine (effect programs from
    // the files) and fills the preset lists once.
    void startManager() {
        // The old manager goes first. The assignment alone would build the new one while the old
        // one still lived, and two managers would share one engine.
        mgr_.reset();
        mgr_ = std::make_unique<PstMgr>();
        // The callback holds this object's pointer, so the manager must not outlive the test
        // object. It is set after construction, so nothing is recorded from the constructor.
        mgr_->setFxMasterVolume([this](int percent) { masterVolumes_ << percent; });
    }

private slots:
    // The order matters: the home folder comes first because the manager writes there, and the
    // backend and sound file are set before the engine starts. The log is cleared last, so that a
    // test sees only the calls made after the set-up.
    void init() {
        home_ = std::make_unique<TestHome>();
        SQT_UseNullBackend();
        SQ_SetDbFile(u"/usr/share/sounds/sf2/TimGM6mb.sf2");
        SoundEngineConfig config{512, 8, 7, 0, 0, 0, 0, 0, 0, 48000};
        QCOMPARE(SQ_Init(&config), 0);
        masterVolumes_.clear();
        startManager();
        SQT_ClearLog();
    }
    // Undoes the set-up in reverse, so the manager is gone before the engine stops and the folder
    // goes last.
    void cleanup() {
        mgr_.reset();
        SQ_Terminate();
        home_.reset();
    }

    void attributeNamesFollowTheRule_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("attribute");
        // A space with a bracket after it gives one underscore, the slash gives another and the
        // closing bracket leaves nothing.
        QTest::newRow("brackets and slash") << "Ratio (x/y)" << "Ratio_x_y";
        // An attribute name in XML can't begin with a digit, hence the underscore in front.
        QTest::newRow("leading digit") << "3 Band" << "_3_Band";
        QTest::newRow("space") << "Room Size" << "Room_Size";
        QTest::newRow("others kept") << "Gain-%" << "Gain-%";
    }
    // The pointer from utf16() is good only while the string lives and is unchanged, which holds
    // for the length of the call.
    void attributeNamesFollowTheRule() {
        QFETCH(QString, engine);
        QFETCH(QString, attribute);
        QCOMPARE(QFxParam::toAttributeName(engine.utf16()), attribute);
    }

    // The shipped files carry exactly the engine's parameters, in engine order.
    void engineNamesGiveTheShippedAttributes_data() {
        QTest::addColumn<int>("effect");
        QTest::addColumn<QString>("file");
        QTest::newRow("master equaliser") << 0 << "Master/EQ.preset";
        QTest::newRow("master compressor") << 1 << "Master/Compressor.preset";
        QTest::newRow("master reverb") << 2 << "Master/Reverb.preset";
        QTest::newRow("mic equaliser") << 3 << "Mic/EQ.preset";
        QTest::newRow("mic delay") << 6 << "Mic/Delay.preset";
        QTest::newRow("mic reverb and delay") << 7 << "Mic/MicReverbDelay.preset";
    }
    // Compares lists, not sets, so a parameter that is missing, added or moved in either place
    // fails the test. Only the first program of each file is read.
    void engineNamesGiveTheShippedAttributes() {
        QFETCH(int, effect);
        QFETCH(QString, file);
        const QString first = lines(":/svresources/Sound/Sound/FxPresets/" + file).value(0);
        // Matches a word only between a space and an equals sign with a quote. The tag's name and
        // the words inside a value such as "Large Hall" are therefore not taken for attributes.
        QRegularExpression attribute(" ([A-Za-z0-9_]+)=\"");
        QStringList shipped;
        for (auto it = attribute.globalMatch(first); it.hasNext();) shipped << it.next().captured(1);
        // The program's name comes first and is no engine parameter; taking it off leaves a list
        // that lines up with the engine's.
        QCOMPARE(shipped.takeFirst(), QString("name"));
        QStringList engine;
        for (int i = 0; i < SQ_FxGetParamNum(effect); ++i) engine << attributeOf(effect, i);
        QCOMPARE(engine, shipped);
    }

    // The expected value is (value - minVal) / (maxVal - minVal): for the gain row (3 + 6) / 12 =
    // 0.75. The table also fixes which engine parameter a row drives, as the two numberings
    // differ.
    void slidersSendNormalisedValues_data() {
        QTest::addColumn<bool>("reverb");
        QTest::addColumn<int>("row");
        QTest::addColumn<float>("value");
        QTest::addColumn<float>("minVal");
        QTest::addColumn<float>("maxVal");
        QTest::addColumn<int>("effect");
        QTest::addColumn<int>("parameter");
        QTest::addColumn<double>("sent");
        // The gain is parameter 99, apart from the bands: rows 2 and 6 drive parameters 0 and 4.
        QTest::newRow("gain") << false << 1 << 3.0f << -6.0f << 6.0f << 0 << 99 << 0.75;
        QTest::newRow("60Hz") << false << 2 << -6.0f << -6.0f << 6.0f << 0 << 0 << 0.0;
        QTest::newRow("14KHz") << false << 6 << 6.0f << -6.0f << 6.0f << 0 << 4 << 1.0;
        QTest::newRow("wet") << true << 1 << -12.0f << -24.0f << 0.0f << 2 << 0 << 0.5;
        // The range starts at -23.9 here, not at -24: 11.9 / 23.9 is about 0.4979, where a start
        // of -24 would give 0.5.
        QTest::newRow("dry") << true << 2 << -12.0f << -23.9f << 0.0f << 2 << 1 << 0.4979;
        QTest::newRow("damp") << true << 7 << 25.0f << 0.0f << 100.0f << 2 << 3 << 0.25;
    }
    void slidersSendNormalisedValues() {
        QFETCH(bool, reverb);
        QFETCH(int, row);
        QFETCH(float, value);
        QFETCH(float, minVal);
        QFETCH(float, maxVal);
        QFETCH(int, effect);
        QFETCH(int, parameter);
        QFETCH(double, sent);
        // No row expects 0.9, so a slider that sends nothing, or sends to another parameter, is
        // noticed.
        SQ_FxSetParamValue(effect, parameter, 0.9f);
        if (reverb) mgr_->reSliderValueChanged(row, value, minVal, maxVal);
        else mgr_->eqSliderValueChanged(row, value, minVal, maxVal);
        // The engine holds floats and the table doubles, so the two are compared with a tolerance.
        // The message shows the value found.
        QVERIFY2(std::fabs(SQ_FxGetParamValue(effect, parameter) - sent) < 0.0001,
                 qPrintable(QString::number(SQ_FxGetParamValue(effect, parameter))));
    }

    // The slider asks for 0.5. Engine values 0.005 away from it are left alone and those 0.015
    // away are replaced, on both sides.
    void reverbSliderIgnoresSmallChanges_data() {
        QTest::addColumn<float>("engine");
        QTest::addColumn<bool>("sends");
        QTest::newRow("below") << 0.485f << true;
        QTest::newRow("just below") << 0.495f << false;
        QTest::newRow("just above") << 0.505f << false;
        QTest::newRow("above") << 0.515f << true;
    }
    void reverbSliderIgnoresSmallChanges() {
        QFETCH(float, engine);
        QFETCH(bool, sends);
        SQ_FxSetParamValue(2, 5, engine);
        // Row 4 is the delay and drives parameter 5: 250 of 500 gives 0.5.
        mgr_->reSliderValueChanged(4, 250, 0, 500);
        // When nothing is sent, the engine must still hold exactly the value set above, not one
        // close to 0.5.
        QCOMPARE(SQ_FxGetParamValue(2, 5), sends ? 0.5f : engine);
    }

    // Row 0 of both lists is the master volume, which goes to the callback and to no effect
    // parameter. The fraction is cut off, not rounded: 55.9 arrives as 55.
    void masterVolumeRowsSetTheMixer() {
        mgr_->eqSliderValueChanged(0, 55.9f, 0, 100);
        mgr_->reSliderValueChanged(0, 20.2f, 0, 100);
        QCOMPARE(masterVolumes_, QList<int>({55, 20}));
        QVERIFY(!QString(SQT_Log()).contains("SQ_FxSetParamValue"));
    }

    // The equaliser has rows 0 to 6 and the reverb rows 0 to 8, so 7 and 9 are the first numbers
    // past the end.
    void rowsOutsideTheTablesChangeNothing() {
        for (int row : {-1, 7, 100}) mgr_->eqSliderValueChanged(row, 1, 0, 2);
        for (int row : {-1, 9, 100}) mgr_->reSliderValueChanged(row, 1, 0, 2);
        QVERIFY(!QString(SQT_Log()).contains("SQ_FxSetParamValue"));
        QVERIFY(masterVolumes_.isEmpty());
    }

    // With equal ends the division would be by zero; the result is 0 wherever the value lies. The
    // ordinary case is (-12 + 24) / 24 = 0.5.
    void normalizeValueOfAnEmptyRangeIsZero() {
        QCOMPARE(normalizeValue(-12, -24, 0), 0.5);
        QCOMPARE(normalizeValue(5, 3, 3), 0.0);
    }

    void refreshReadsTheDisplayTexts() {
        AE_EqualizerModel& eq = mgr_->equalizerModel();
        AE_ReverbModel& reverb = mgr_->reverbModel();
        // Kept to show that a refresh updates the rows in place: the same address must come back
        // afterwards.
        const AE_ParamRow* eqRow0 = eq.row(0);
        // Turns -3.5 into the engine's scale for a range of -6 to 6: 2.5 / 12, about 0.208. The
        // refresh has to lead back to -3.5.
        SQ_FxSetParamValue(0, 0, static_cast<float>((-3.5 + 6) / 12));
        SQ_FxSetParamValue(2, 5, 0.5f);
        eq.refresh();
        reverb.refresh();
        QCOMPARE(eq.rowCount(), 7);
        QCOMPARE(reverb.rowCount(), 9);
        QCOMPARE(eq.row(0), eqRow0);
        QCOMPARE(eq.row(0)->value, 0.0);
        QCOMPARE(eq.row(2)->name, QString("60Hz+9"));
        QCOMPARE(eq.row(2)->value, -3.5);
        QCOMPARE(reverb.row(4)->name, QString("Delay"));
        QCOMPARE(reverb.row(4)->value, 250.0);
        const QHash<int, QByteArray> roles = reverb.roleNames();
        // The page's delegates reach the value by this role name, so renaming it here means
        // changing the QML too.
        QCOMPARE(roles.value(Qt::UserRole + 3), QByteArray("revalue"));
        QCOMPARE(reverb.data(reverb.index(4), Qt::UserRole + 3).toDouble(), 250.0);
        // Row 9 is one past the last, and asking for it gives an invalid variant instead of
        // reading beyond the rows.
        QVERIFY(!reverb.data(reverb.index(9), Qt::UserRole + 1).isValid());
    }

    // Each reverb row shows the unit of the engine value it reads, before and after a refresh.
    void reverbRowsShowTheirUnits() {
        AE_ReverbModel& reverb = mgr_->reverbModel();
        const struct {
            const char* name;
            const char* suffix;
        } rows[] = {{"Master Volume", "%"}, {"Wet", "dB"},  {"Dry", "dB"},   {"Room Size", "%"}, {"Delay", "ms"},
                    {"Width", ""},          {"Lowpass", "Hz"}, {"Damp", "%"}, {"Hipass", "Hz"}};
        // The first pass checks the rows as the manager filled them, the second the same rows
        // after a refresh.
        for (int pass = 0; pass < 2; ++pass) {
            QCOMPARE(reverb.rowCount(), 9);
            for (int i = 0; i < 9; ++i) {
                QCOMPARE(reverb.row(i)->name, QString(rows[i].name));
                QCOMPARE(reverb.data(reverb.index(i), Qt::UserRole + 2).toString(), QString(rows[i].suffix));
            }
            reverb.refresh();
        }
    }

    // The page's switch is the opposite of the engine's bypass: bypass 0 reads as true, and
    // setting false gives bypass 1.
    void switchesAreTheOnState() {
        SQ_FxSetBypass(0, 0);
        QVERIFY(mgr_->eqGetByPass(0));
        mgr_->eqSetByPass(2, false);
        QCOMPARE(SQ_FxGetBypass(2), 1);
        mgr_->eqSetByPass(2, true);
        QCOMPARE(SQ_FxGetBypass(2), 0);
    }

    void firstStartWithTheShippedFiles() {
        QVERIFY(installFxPresets(home_->path()));
        // The expected values are read before the new manager starts. Doing so selects programs in
        // the engine, so the log is cleared before the start under test.
        const QVector<float> micEq0 = programValues(3, 0);
        const QVector<float> micCompressor0 = programValues(4, 0);
        SQT_ClearLog();
        startManager();
        // Copied at once, before later checks can add calls to the log.
        const QList<QPair<int, int>> startChoices = programChoices();

        QCOMPARE(SQ_FxGetBypass(0), 1);
        QVERIFY(!mgr_->eqGetByPass(0));
        QCOMPARE(SQ_FxGetBypass(3), 1);
        QCOMPARE(SQ_FxGetBypass(4), 1);
        QCOMPARE(SQ_FxGetBypass(7), 0);
        QVERIFY(matchesCurrent(3, micEq0));
        QVERIFY(matchesCurrent(4, micCompressor0));
        QVERIFY(startChoices.contains(qMakePair(3, 0)));
        QVERIFY(startChoices.contains(qMakePair(4, 0)));
        // The microphone's reverb with delay gets no program at the start. Its values are set
        // directly, as parameter 19 shows, which is near 0.295 once rounded to thousandths.
        for (const auto& choice : startChoices) QVERIFY(choice.first != 7);
        QCOMPARE(std::round(SQ_FxGetParamValue(7, 19) * 1000), 295.0f);

        auto names = [](const PresetNameModel& model) {
            QStringList out;
            for (int r = 0; r < model.rowCount(); ++r) out << model.data(model.index(r), Qt::UserRole + 1).toString();
            return out;
        };
        QCOMPARE(names(mgr_->eqPresetModel()), QStringList({"Default1", "Classical", "Large Hall", "Soft"}));
        QCOMPARE(names(mgr_->rePresetModel()), QStringList({"Acoustic in the Mix", "wide wide", "Great Hall"}));
        // The wet row runs from -24 to 0 dB, so an engine value of 0.531 shows as about -11.256.
        QVERIFY(std::fabs(mgr_->reverbModel().row(1)->value - (-24 + 24 * 0.531)) < 1e-4);

        SQT_ClearLog();
        // A reset of the reverb chooses program 9, the last of the ten in its file, and makes no
        // other choice.
        mgr_->di_Reset(2);
        QCOMPARE(programChoices(), (QList<QPair<int, int>>{{2, 9}}));
        QCOMPARE(SQ_FxGetParamValue(2, 5), 1.0f);
    }

    void missingPresetFileIsWrittenFromTheEngine() {
        QVERIFY(installFxPresets(home_->path()));
        const QString reverb = fxPresetPath(2);
        // The shipped lines have to be read before the file is removed, as they are what the
        // rewritten file is compared with.
        const QStringList shipped = lines(reverb);
        QVERIFY(QFile::remove(reverb));
        // Starts from a program in the middle, so that the check at the end shows the export
        // moving the engine on to the last one.
        SQ_FxSetCurrentProgram(2, 3);
        loadFxPrograms(2);
        const QStringList written = lines(reverb);
        QCOMPARE(written.size(), 10);
        QCOMPARE(written[0], QString("<Program name=\"MixAlive\" Wet=\"0.75\" Dry=\"0.75\" Room_Size=\"0.401575\" "
                                     "Damping=\"0.71\" Stereo_Width=\"0.8\" Initial_Delay=\"0.19\" "
                                     "Lowpass=\"0.762\" Hipass=\"0.253\" />"));
        // All ten programs must come back letter for letter, so the number format and the order of
        // attributes count as well as the values.
        QCOMPARE(written, shipped);
        // The engine is left on the last program.
        QCOMPARE(SQ_FxGetParamValue(2, 5), 1.0f);
    }

    void brokenPresetFileIsRewritten() {
        QVERIFY(installFxPresets(home_->path()));
        // The tag is never closed, so the parser meets an error before it has a whole program.
        writeFile(fxPresetPath(2), "<Program name=\"Half\" Wet=\"0.5\"");
        SQ_FxInitPrograms(2);
        // The engine now holds a single program unlike the shipped ones, which shows that the new
        // file comes from the engine and not from the resources. The vector is a temporary that
        // lives until the call has returned.
        SQ_FxAddProgram(2, u"Only", std::vector<float>(8, 0.25f).data());
        loadFxPrograms(2);
        QCOMPARE(lines(fxPresetPath(2)).size(), 1);
        QVERIFY(lines(fxPresetPath(2))[0].startsWith("<Program name=\"Only\" Wet=\"0.25\""));
    }

    // The engine takes all five programs from the file, but the list for the combo box shows only
    // two of them. The row count is therefore not the program count.
    void shortEqualizerFileGivesTwoComboRows() {
        QByteArray file;
        for (int p = 0; p < 5; ++p) file += "<Program name=\"P" + QByteArray::number(p) + "\" Band_1=\"0.5\" />\n";
        writeFile(home_->path() + "/Sound/FxPresets/Master/EQ.preset", file);
        loadFxPrograms(0);
        QCOMPARE(SQ_FxGetNumPrograms(0), 5);
        PresetNameModel model;
        model.setFxType(0);
        model.refresh();
        QCOMPARE(model.rowCount(), 2);
    }

    void firstMatchingProgramBecomesCurrent() {
        // A fails on its delay, 0.1 against 0.2. B names no Wet, yet matches an engine value of
        // 0.002, which lies within the tolerance. C is nearer with 0.001 but comes later, so the
        // first match wins and not the best.
        writeFile(fxPresetPath(6),
                  "<Program name=\"A\" Delay=\"0.1\" />\n<Program name=\"B\" Delay=\"0.2\" Dry=\"0.5\" />\n"
                  "<Program name=\"C\" Delay=\"0.2\" Dry=\"0.5\" Wet=\"0.001\" />\n");
        const float values[8] = {0.2f, 0.5f, 0.002f, 0, 0, 0, 0, 0};
        for (int i = 0; i < 8; ++i) SQ_FxSetParamValue(6, i, values[i]);
        SQT_ClearLog();
        loadFxPrograms(6);
        // One logged choice means that the search compares values without trying out the programs
        // in the engine.
        QCOMPARE(programChoices(), (QList<QPair<int, int>>{{6, 1}}));
        QCOMPARE(QString::fromUtf16(SQ_FxGetProgramName(6, 2)), QString("C"));
    }

    // The page builds from the resources with the program's QML modules, and its combo boxes
    // show the preset lists.
    void effectsPageLoads() {
        QVERIFY(installFxPresets(home_->path()));
        startManager();
        QQmlEngine engine;
        // The context properties have to be set before the component is created, because the
        // page's bindings look them up while it is built.
        engine.rootContext()->setContextProperty("pstMgr", mgr_.get());
        mgr_->exposeFxModels(engine.rootContext());
        QQmlComponent component(&engine);
        // The outer item takes the place of the main window: it gives the page a size and offers
        // the word tables under the name wordset.
        component.setData("import QtQuick 2.15\nimport \"qrc:/svresources/qml/words\"\n"
                          "import \"qrc:/svresources/qml/settings\"\n"
                          "Item { width: 700; height: 600; LanguageTables { id: tables }\n"
                          "readonly property QtObject wordset: tables.wordset\n"
                          "SettingTabView { anchors.fill: parent } }",
                          QUrl("qrc:/effects_page_test.qml"));
        // Declared after the QML engine, so the page is destroyed first even when a check returns
        // early.
        std::unique_ptr<QObject> page(component.create());
        QVERIFY2(page != nullptr, qPrintable(component.errorString()));
        QObject* eqTab = page->findChild<QObject*>("AE_EqualizerTab");
        QObject* reTab = page->findChild<QObject*>("AE_ReverbTab");
        QVERIFY(eqTab != nullptr && reTab != nullptr);
        QCOMPARE(eqTab->findChild<QObject*>("presetCombo")->property("count").toInt(), 4);
        QCOMPARE(reTab->findChild<QObject*>("presetCombo")->property("count").toInt(), 3);
        QCOMPARE(eqTab->findChild<QObject*>("fxSwitch")->property("checked").toBool(), false);
        QCOMPARE(reTab->findChild<QObject*>("fxSwitch")->property("checked").toBool(), true);
        // Selecting the second entry, "wide wide", must reach the engine through the page's own
        // handler, without a call to the manager here.
        reTab->findChild<QObject*>("presetCombo")->setProperty("curIndex", 1);
        QCOMPARE(SQ_FxGetParamValue(2, 2), 0.975f);
    }

    void lastEffectEntries_data() {
        QTest::addColumn<int>("effect");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("applied");
        QTest::addColumn<int>("bypass");
        // The compressor's entry counts only with a ValidComp attribute. Without it the values and
        // the bypass state stay as they were.
        QTest::newRow("compressor without ValidComp") << 1 << QByteArray("<Compressor name=\"Master\" Bypass=\"1\" Attack=\"0.9\" />") << false << 0;
        QTest::newRow("compressor with ValidComp") << 1 << QByteArray("<Compressor name=\"Master\" Bypass=\"1\" ValidComp=\"\" Attack=\"0.9\" />") << true << 1;
        // An entry without Bypass switches the effect on.
        QTest::newRow("no Bypass") << 2 << QByteArray("<Reverb name=\"Master\" Wet=\"0.9\" />") << true << 0;
        // The entry's name must be the effect's stage: one for the microphone leaves the master's
        // reverb alone.
        QTest::newRow("other stage") << 2 << QByteArray("<Reverb name=\"Mic\" Bypass=\"1\" />") << false << 0;
        // No equaliser entry means that nothing is applied, and yet the equaliser ends up
        // bypassed.
        QTest::newRow("equaliser missing") << 0 << QByteArray("<Reverb name=\"Master\" />") << false << 1;
        // The entry is complete before the error, so it still takes effect.
        QTest::newRow("broken after the entry") << 2 << QByteArray("<Reverb name=\"Master\" Bypass=\"1\" />\n<Reverb") << true << 1;
    }
    void lastEffectEntries() {
        QFETCH(int, effect);
        QFETCH(QByteArray, file);
        QFETCH(bool, applied);
        QFETCH(int, bypass);
        const QString path = home_->path() + "/last_effect.ini";
        writeFile(path, file);
        // Starts with bypass off, so a 1 found afterwards was set by the load.
        SQ_FxSetBypass(effect, 0);
        const float before = SQ_FxGetParamValue(effect, 2);
        QCOMPARE(QFxParam::loadLastEffect(effect, path), applied);
        QCOMPARE(SQ_FxGetBypass(effect), bypass);
        if (!applied) QCOMPARE(SQ_FxGetParamValue(effect, 2), before);
        if (applied && effect == 1) QCOMPARE(SQ_FxGetParamValue(1, 2), 0.9f);
        // A parameter that the applied entry doesn't name is set to 0 and doesn't keep its old
        // value.
        if (applied && effect == 2 && !file.contains("Wet")) QCOMPARE(SQ_FxGetParamValue(2, 0), 0.0f);
    }
};

QTEST_MAIN(FxPresetsTest)
#include "fx_presets_test.moc"
