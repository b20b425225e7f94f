/*
 * Moves effect programs and last-used settings between XML files in the preset folder and the
 * sound engine. loadPrograms adds each program of an effect's preset file to the engine; if the
 * file cannot be loaded, writeFromEngine creates it from the engine's own programs. loadLastEffect
 * sets bypass and parameters from a separate file. Reading and writing both derive the XML
 * attribute names from the engine's parameter names through toAttributeName, so a change to that
 * conversion also changes which existing files can be read.
 */
#include "audio/fx_param.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <cstdio>
#include <vector>

#include <tinyxml.h>

#include "base/app_globals.h"
#include "base/file_utils.h"
#include "sonteq.h"

namespace {

const char* const kResourceRoot = ":/svresources/Sound/Sound/FxPresets";

// Effects 0 and 3 share a file name but not a file, because fxPresetDir puts effects 3..7 in the
// Mic folder and the others in Master. The same holds for 1 and 4.
const char* presetFileName(int effect) {
    switch (effect) {
        case 0:
        case 3: return "/EQ.preset";
        case 1:
        case 4: return "/Compressor.preset";
        case 2: return "/Reverb.preset";
        case 5: return "/DelayRb.preset";
        case 6: return "/Delay.preset";
        case 7: return "/MicReverbDelay.preset";
        default: return "/unknown.preset";
    }
}

// Master and microphone effects can share a tag, as 2 and 5 do; loadLastEffect tells them apart by
// the entry's "name" attribute.
const char* lastEffectTag(int effect) {
    switch (effect) {
        case 0:
        case 3: return "EQ";
        case 1:
        case 4: return "Compressor";
        case 2:
        case 5: return "Reverb";
        case 6: return "Delay";
        case 7: return "MicReverbDelay";
        default: return "";
    }
}

bool isMicEffect(int effect) { return effect >= 3 && effect <= 7; }

QString fromUtf16(const char16_t* text) {
    return text == nullptr ? QString() : QString::fromUtf16(text);
}

// A missing attribute reads as 0.
float attributeValue(const TiXmlElement* element, const QString& name) {
    const char* text = element->Attribute(name.toUtf8().constData());
    return text == nullptr ? 0.0f : static_cast<float>(QByteArray(text).toDouble());
}

QString attributeName(int effect, int index) {
    return QFxParam::toAttributeName(reinterpret_cast<const ushort*>(SQ_FxGetParamName(effect, index)));
}

}  // namespace

QString fxPresetRoot() { return appFolderPath + "/Sound/FxPresets"; }

QString fxPresetDir(int effect) { return fxPresetRoot() + (isMicEffect(effect) ? "/Mic" : "/Master"); }

QString fxPresetPath(int effect) {
    // Effects outside 0..7 keep their file in the master folder.
    return fxPresetDir(effect) + presetFileName(effect);
}

QString lastEffectFilePath(int effect) { return fxPresetDir(effect) + "/last_effect.ini"; }

bool installFxPresets(const QString& appFolder) {
    const QString target = appFolder + "/Sound/FxPresets";
    // An existing folder is left as it is, even an incomplete one, so presets already in it are
    // not overwritten.
    if (QFileInfo(target).isDir()) return true;
    QDirIterator files(kResourceRoot, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString source = files.next();
        // Cutting off the root keeps the stage folder: "/Mic/EQ.preset" below the resource root
        // lands at "/Mic/EQ.preset" below the target.
        const QString destination = target + source.mid(QString(kResourceRoot).size());
        QDir().mkpath(QFileInfo(destination).path());
        copyUserFile(source, destination);
    }
    return QFileInfo(target).isDir();
}

QFxParam::QFxParam(int effect) : effect_(effect), doc_(std::make_unique<TiXmlDocument>()) {}

QFxParam::~QFxParam() = default;

QString QFxParam::getPresetPath() { return fxPresetPath(effect_); }

// A null name gives an empty string. "2nd Gain (dB)" becomes "_2nd_Gain_dB": spaces turn into
// underscores, the brackets go, and the leading digit gets its prefix.
QString QFxParam::toAttributeName(const ushort* engineName) {
    QString name;
    for (const ushort* c = engineName; c != nullptr && *c != 0; ++c) {
        if (*c == u' ' || *c == u'/') name += QLatin1Char('_');
        else if (*c != u'(' && *c != u')') name += QChar(*c);
    }
    // An XML name must not begin with a digit.
    if (!name.isEmpty() && name[0] >= QLatin1Char('0') && name[0] <= QLatin1Char('9')) name.prepend(QLatin1Char('_'));
    return name;
}

bool QFxParam::loadPresetFile() {
    const QString path = getPresetPath().replace(QLatin1Char('\\'), QLatin1Char('/'));
    return doc_->LoadFile(path.toUtf8().constData());
}

void QFxParam::savePresetFile() {
    const QString path = getPresetPath();
    const QString folder = path.left(path.lastIndexOf(QLatin1Char('/')));
    QDir().mkpath(folder);
    // Written beside and renamed over the old file, so that a failed write keeps it.
    const QByteArray part = (path + QStringLiteral(".part")).toUtf8();
    FILE* file = std::fopen(part.constData(), "wb");
    if (file == nullptr) return;
    const bool written = doc_->SaveFile(file);
    // fclose writes out what is still buffered, so a full disk may show only here; the rename
    // waits for both results.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed || std::rename(part.constData(), path.toUtf8().constData()) != 0)
        std::remove(part.constData());
}

void QFxParam::loadPrograms() {
    const int count = SQ_FxGetParamNum(effect_);
    // A negative count ends the call before the file is read or written.
    if (count < 0) return;
    if (!loadPresetFile()) {
        writeFromEngine(count);
        return;
    }
    SQ_FxInitPrograms(effect_);
    std::vector<QString> names;
    // The names depend on the effect and not on the program, so they are fetched once for the
    // whole loop.
    for (int i = 0; i < count; ++i) names.push_back(attributeName(effect_, i));
    std::vector<float> values(static_cast<size_t>(count));
    bool selected = false;
    int k = 0;
    for (const TiXmlElement* program = doc_->FirstChildElement("Program"); program != nullptr;
         program = program->NextSiblingElement("Program"), ++k) {
        // Only the first matching program is selected. Selecting one can change the engine's
        // current values, and this start value keeps later programs from being matched against
        // them.
        bool matches = !selected;
        for (int i = 0; i < count; ++i) {
            values[static_cast<size_t>(i)] = attributeValue(program, names[static_cast<size_t>(i)]);
            const float current = SQ_FxGetParamValue(effect_, i);
            // A current value of -1 is left out of the comparison. Otherwise a gap of up to 0.003
            // counts as equal: 0.502 in the file matches 0.5 in the engine, 0.504 does not.
            if (current != -1.0f && std::fabs(values[static_cast<size_t>(i)] - current) > 0.003f) matches = false;
        }
        const char* name = program->Attribute("name");
        const QString programName = QString::fromUtf8(name == nullptr ? "" : name);
        SQ_FxAddProgram(effect_, reinterpret_cast<const char16_t*>(programName.utf16()), values.data());
        if (matches) {
            // k counts the Program elements in file order, the same order in which they were added
            // to the engine.
            SQ_FxSetCurrentProgram(effect_, k);
            selected = true;
        }
    }
}

void QFxParam::writeFromEngine(int paramCount) {
    // A fresh document drops whatever the failed load left behind.
    doc_ = std::make_unique<TiXmlDocument>();
    const int programs = SQ_FxGetNumPrograms(effect_);
    for (int p = 0; p < programs; ++p) {
        // SQ_FxGetParamValue takes no program number, so each program has to be made current
        // before its values can be read.
        SQ_FxSetCurrentProgram(effect_, p);
        TiXmlElement program("Program");
        program.SetAttribute("name", fromUtf16(SQ_FxGetProgramName(effect_, p)).toUtf8().constData());
        for (int i = 0; i < paramCount; ++i) {
            char value[32];
            // "%g" keeps six significant digits: 0.123456789 is stored as 0.123457.
            std::snprintf(value, sizeof value, "%g", static_cast<double>(SQ_FxGetParamValue(effect_, i)));
            program.SetAttribute(attributeName(effect_, i).toUtf8().constData(), value);
        }
        // TinyXML inserts a copy of the element, so the local one may end with this pass.
        doc_->InsertEndChild(program);
    }
    savePresetFile();
}

bool QFxParam::loadLastEffect(int effect, const QString& path) {
    // Without a file or a matching entry the master equaliser is bypassed; the other effects stay
    // as they are.
    auto fail = [effect] {
        if (effect == 0) bypassMasterEq();
        return false;
    };
    FILE* file = std::fopen(path.toUtf8().constData(), "rb");
    if (file == nullptr) return fail();
    TiXmlDocument doc;
    // Entries read before an XML error still count.
    doc.LoadFile(file);
    std::fclose(file);
    const QByteArray stage = isMicEffect(effect) ? "Mic" : "Master";
    const TiXmlElement* entry = doc.FirstChildElement(lastEffectTag(effect));
    for (; entry != nullptr; entry = entry->NextSiblingElement(lastEffectTag(effect))) {
        const char* name = entry->Attribute("name");
        if (stage == QByteArray(name == nullptr ? "" : name)) break;
    }
    if (entry == nullptr) return fail();
    const int count = SQ_FxGetParamNum(effect);
    // For effect 1 the attribute only has to be present, whatever its value. Without it the entry
    // is not applied and the engine is left unchanged.
    if (effect == 1 && entry->Attribute("ValidComp") == nullptr) return false;
    // A missing "Bypass" counts as 0.
    int bypass = 0;
    entry->QueryIntAttribute("Bypass", &bypass);
    SQ_FxSetBypass(effect, bypass != 0 ? 1 : 0);
    // Each parameter is written, so one whose attribute is missing from the entry is set to 0.
    for (int i = 0; i < count; ++i) SQ_FxSetParamValue(effect, i, attributeValue(entry, attributeName(effect, i)));
    return true;
}

bool applyLastEffect(int effect) { return QFxParam::loadLastEffect(effect, lastEffectFilePath(effect)); }

void loadFxPrograms(int effect) {
    QFxParam param(effect);
    param.loadPrograms();
}

void bypassMasterEq() { SQ_FxSetBypass(0, 1); }
