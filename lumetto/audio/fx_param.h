// Effect programs and the last-effect settings in the preset folder: QFxParam reads an effect's
// preset file into the sound engine, or writes the file from the engine's own programs.
#ifndef LUMETTO_AUDIO_FX_PARAM_H
#define LUMETTO_AUDIO_FX_PARAM_H

#include <QString>

#include <memory>

class TiXmlDocument;

// "<app folder>/Sound/FxPresets", its stage folders and an effect's files.
QString fxPresetRoot();
QString fxPresetDir(int effect);
QString fxPresetPath(int effect);
QString lastEffectFilePath(int effect);

// Fills a missing preset folder from the program's resources; true when it is there afterwards.
bool installFxPresets(const QString& appFolder);

class QFxParam {
public:
    explicit QFxParam(int effect);
    virtual ~QFxParam();
    QFxParam(const QFxParam&) = delete;
    QFxParam& operator=(const QFxParam&) = delete;

    virtual QString getPresetPath();
    // The file's programs into the engine; a file that cannot be read is written from it.
    virtual void loadPrograms();

    bool loadPresetFile();
    void savePresetFile();

    // Applies the effect's entry of a last-effect file; true when one was applied.
    static bool loadLastEffect(int effect, const QString& path);
    // Engine parameter name to XML attribute name: " " and "/" become "_", "(" and ")" go,
    // and a leading digit gets "_" in front.
    static QString toAttributeName(const ushort* engineName);

private:
    void writeFromEngine(int paramCount);

    int effect_;
    std::unique_ptr<TiXmlDocument> doc_;
};

bool applyLastEffect(int effect);
void loadFxPrograms(int effect);
void bypassMasterEq();

#endif
