/*
 * Keeps the staff settings in step with the engine, the listener behind sender_ and the settings
 * file. A typical setter stores the value, passes it to the engine where the engine needs it, and
 * reports the field's name and value through send(). writeJson and readJson use the "staff" object
 * of the file; reading checks the type of each value and keeps the field's present value when a
 * key is missing or of the wrong type. Reading only fills the fields: it calls neither the engine
 * nor send(), so the caller has to apply the values afterwards.
 */
#include "views/staff_setting.h"

#include <QJsonValue>

#include <algorithm>
#include <cmath>
#include <string>

#include "notarix.h"
#include "views/print_setting.h"

namespace {

constexpr int kMaxTextSize = StaffSetting::kMaxTextSize;
constexpr int kMaxCursorDelay = 1000;
constexpr int kMaxCapo = StaffSetting::kMaxCapo;

// The second melody adds 1 to 6 to a base of 1 or 8, so the two groups of modes, 1 to 7 and 8 to
// 14, never overlap. For example, melody1 = 1 and melody2 = 2 give 11 when on, and 8 when off.
int viewModeFor(int melody1, int melody2, bool on) {
    const int base = melody1 == 1 ? 8 : 1;
    return on && melody2 >= 0 && melody2 <= 5 ? base + melody2 + 1 : base;
}

// A whole number from a JSON value within [low, high], or false.
bool readInteger(const QJsonValue& value, double low, double high, double* out) {
    if (!value.isDouble()) return false;
    const double v = value.toDouble();
    // NaN compares false with both limits and would pass them, so it is turned away by the
    // isfinite test.
    if (!std::isfinite(v) || v < low || v > high) return false;
    *out = std::trunc(v);
    return true;
}

// A number out of range is clamped, not refused, so -5 becomes 0. NaN is refused, because clamp
// would let it through and converting it to int is undefined.
void readSize(const QJsonObject& staff, const char* key, int* field) {
    if (!staff.value(key).isDouble()) return;
    const double raw = staff.value(key).toDouble();
    if (std::isnan(raw)) return;
    *field = static_cast<int>(std::clamp(raw, 0.0, static_cast<double>(kMaxTextSize)));
}

// An RGB value as the file keeps it: a signed 32-bit number (opaque colours are negative).
void readRgb(const QJsonObject& staff, const char* key, uint32_t* field) {
    double v = 0;
    // Signed and unsigned forms are both accepted: -1 and 4294967295 each give 0xFFFFFFFF.
    // Negative values go through int32_t, since converting a negative double straight to an
    // unsigned type is undefined.
    if (readInteger(staff.value(key), -2147483648.0, 4294967295.0, &v))
        *field = v < 0 ? static_cast<uint32_t>(static_cast<int32_t>(v)) : static_cast<uint32_t>(v);
}

void readColor(const QJsonObject& staff, const char* key, QColor* field) {
    const QJsonValue value = staff.value(key);
    if (!value.isString()) return;
    QColor parsed;
    parsed.setNamedColor(value.toString());
    // Text that Qt cannot read as a colour leaves the field as it was.
    if (parsed.isValid()) *field = parsed;
}

// A whole number held within [low, high]; anything else keeps the field.
void readBounded(const QJsonObject& staff, const char* key, int low, int high, int* field) {
    const QJsonValue value = staff.value(key);
    if (!value.isDouble() || std::isnan(value.toDouble())) return;
    *field = static_cast<int>(std::clamp(value.toDouble(), static_cast<double>(low), static_cast<double>(high)));
}

void readBool(const QJsonObject& staff, const char* key, bool* field) {
    if (staff.value(key).isBool()) *field = staff.value(key).toBool();
}

}  // namespace

// Swaps the lowest and third bytes and keeps the other two: 0xFF112233 becomes 0xFF332211.
// Applying it twice gives the first value back.
uint32_t StaffSetting::toCastColor(uint32_t rgba) {
    return (rgba & 0xFF00FF00u) | ((rgba >> 16) & 0xFFu) | ((rgba & 0xFFu) << 16);
}

void StaffSetting::send(const char* name, int value) const {
    // With no listener set the report is dropped, and the setter has still done its work.
    if (sender_.send) sender_.send(name, value);
}

void StaffSetting::setMelodyParts(int melody1, int melody2, bool on) {
    mMelodyOn = on;
    mMelody1 = melody1;
    mMelody2 = melody2;
    mViewMode = viewModeFor(melody1, melody2, on);
    NX_SetStaffViewMode(mViewMode, true);
}

void StaffSetting::setPartNoType(int type) {
    // A type of 0 or less keeps the present one, which is still sent to the engine and reported.
    if (type > 0) mPartNoType = type;
    NX_ShowAllPartNo(mPartNoType == 2);
    send("mPartNoType", mPartNoType);
}

void StaffSetting::setStaffStyle(int style) {
    mStaffStyle = style;
    NX_SetStaffStyle(mStaffStyle, mPartCount);
    send("mStaffStyle", style);
}

void StaffSetting::setCodeSize(int size) {
    mCodeSize = std::clamp(size, 0, kMaxTextSize);
    // The engine takes the three text sizes in one call, so the unchanged ones must go along.
    NX_SetIncreaseFont(mCodeSize, mLyricSize, mThirdTextSize);
    send("mCodeSize", mCodeSize);
}

void StaffSetting::setLyricSize(int size) {
    mLyricSize = std::clamp(size, 0, kMaxTextSize);
    // The print settings are told of the lyric size too, after clamping, so they get the same
    // value as the engine.
    PrintSetting::instance()->followStaffLyricSize(mLyricSize);
    NX_SetIncreaseFont(mCodeSize, mLyricSize, mThirdTextSize);
    send("mLyricSize ", mLyricSize);
}

void StaffSetting::setCapo(int capo) {
    capo = std::clamp(capo, 0, kMaxCapo);
    // Compared after clamping, so a request beyond the limit does nothing when the capo is already
    // at the limit.
    if (capo == mCapo) return;
    mCapo = capo;
    // Capo 3 is passed as 9, while no capo is passed as 0 and not as 12.
    NX_SetCapoTranspose(capo == 0 ? 0 : 12 - capo);
    send("mCapo", capo);
}

void StaffSetting::stepTopOctave(bool up) {
    // The engine can refuse the step; the count then stays unchanged and nothing is reported. The
    // first argument is 0 for up and 1 for down, the second 0 for the top and 1 for the bottom.
    if (!NX_SetOctaveTranspose(up ? 0 : 1, 0)) return;
    mTopOctave += up ? 1 : -1;
    send("mTopOctave", mTopOctave);
}

void StaffSetting::stepBottomOctave(bool up) {
    if (!NX_SetOctaveTranspose(up ? 0 : 1, 1)) return;
    mBottomOctave += up ? 1 : -1;
    send("mBottomOctave", mBottomOctave);
}

void StaffSetting::setTopSaxophone(int value, bool force) {
    // force sends the value again even when it is unchanged.
    if (!force && value == mTopSaxophone) return;
    mTopSaxophone = value;
    NX_SetSaxTranspose(value, 0);
    send("mTopSaxophone", value);
}

void StaffSetting::setBottomSaxophone(int value, bool force) {
    if (!force && value == mBottomSaxophone) return;
    mBottomSaxophone = value;
    NX_SetSaxTranspose(value, 1);
    send("mBottomSaxophone", value);
}

void StaffSetting::setUse8va8vbSign(bool on) {
    mUse8va8vbSign = on;
    NX_Set8vaShow(on);
    send("mUse8va8vbSign", on ? 1 : 0);
}

void StaffSetting::setLyricColor(uint32_t rgba) {
    mLyricColor = rgba;
    // The field and the file keep the colour as given; only the reported value has its bytes
    // swapped.
    send("mLyricColor", static_cast<int>(toCastColor(rgba)));
}

void StaffSetting::setTickColor(uint32_t rgba) {
    mTickColor = rgba;
    send("mTickColor", static_cast<int>(toCastColor(rgba)));
}

void StaffSetting::writeJson(QJsonObject& root) const {
    QJsonObject staff;
    staff["LyricSize"] = mLyricSize;
    staff["CodeSize"] = mCodeSize;
    staff["FingerSize"] = mFingerSize;
    staff["DynMarkSize"] = mDynMarkSize;
    // Colours held as uint32_t are written as signed numbers, which readRgb turns back. QColor
    // fields are written with name(), which gives #rrggbb, so their alpha is not stored.
    staff["LyricColor"] = static_cast<int32_t>(mLyricColor);
    staff["CodeColor"] = static_cast<int32_t>(mCodeColor);
    staff["FingerColor"] = mFingerColor.name();
    staff["DynMarkColor"] = mDynMarkColor.name();
    staff["CorrectColor"] = mCorrectColor.name();
    staff["RhythmColor"] = mRhythmColor.name();
    staff["PitchColor"] = mPitchColor.name();
    staff["PlayCursorDelay"] = mPlayCursorDelay;
    staff["NoteSize"] = mNoteSize;
    staff["PartNoType"] = mPartNoType;
    staff["StaffStyle"] = mStaffStyle;
    staff["PartCount"] = mPartCount;
    staff["KeySigned"] = mKeySigned;
    staff["KeySignColor"] = mKeySignColor.name();
    staff["TickEnabled"] = mTickEnabled;
    staff["TickType"] = mTickType;
    staff["TickColor"] = static_cast<int32_t>(mTickColor);
    staff["BeatColor"] = mBeatColor.name();
    staff["CountInEnabled"] = mCountInEnabled;
    staff["CountInType"] = mCountInType;
    staff["SectCountInEnabled"] = mSectCountInEnabled;
    staff["StartDelayEnabled"] = mStartDelayEnabled;
    staff["StartDelaySeconds"] = mStartDelaySeconds;
    // A negative choice means none was made and is left out, because readJson would clamp a stored
    // -1 to 0 and so turn it into a choice.
    if (mStavesChoice >= 0) staff["Staves"] = mStavesChoice;
    // Assigned last, since root takes the object's value at this point and later changes to staff
    // would not reach it.
    root["staff"] = staff;
}

void StaffSetting::readJson(const QJsonObject& root) {
    // Without a "staff" object this is empty, so every field keeps its value.
    const QJsonObject staff = root.value("staff").toObject();
    readSize(staff, "LyricSize", &mLyricSize);
    readSize(staff, "CodeSize", &mCodeSize);
    readSize(staff, "FingerSize", &mFingerSize);
    readSize(staff, "DynMarkSize", &mDynMarkSize);
    readRgb(staff, "LyricColor", &mLyricColor);
    readRgb(staff, "CodeColor", &mCodeColor);
    readColor(staff, "FingerColor", &mFingerColor);
    readColor(staff, "DynMarkColor", &mDynMarkColor);
    readColor(staff, "CorrectColor", &mCorrectColor);
    readColor(staff, "RhythmColor", &mRhythmColor);
    readColor(staff, "PitchColor", &mPitchColor);
    if (staff.value("PlayCursorDelay").isDouble()) {
        const double v = staff.value("PlayCursorDelay").toDouble();
        // The delay may be negative, down to -1000, unlike the sizes above, which stop at 0.
        if (!std::isnan(v)) mPlayCursorDelay = static_cast<int>(std::clamp(v, -1.0 * kMaxCursorDelay, 1.0 * kMaxCursorDelay));
    }
    readBounded(staff, "NoteSize", kMinNoteSize, kMaxNoteSize, &mNoteSize);
    readBounded(staff, "PartNoType", 1, 2, &mPartNoType);
    readBounded(staff, "StaffStyle", 0, 1, &mStaffStyle);
    readBounded(staff, "PartCount", kMinPartCount, kMaxPartCount, &mPartCount);
    readBool(staff, "KeySigned", &mKeySigned);
    readColor(staff, "KeySignColor", &mKeySignColor);
    readBool(staff, "TickEnabled", &mTickEnabled);
    readBounded(staff, "TickType", 0, 1, &mTickType);
    readRgb(staff, "TickColor", &mTickColor);
    readColor(staff, "BeatColor", &mBeatColor);
    readBool(staff, "CountInEnabled", &mCountInEnabled);
    readBounded(staff, "CountInType", 0, 1, &mCountInType);
    readBool(staff, "SectCountInEnabled", &mSectCountInEnabled);
    readBool(staff, "StartDelayEnabled", &mStartDelayEnabled);
    readBounded(staff, "StartDelaySeconds", kMinStartDelay, kMaxStartDelay, &mStartDelaySeconds);
    readBounded(staff, "Staves", 0, 1, &mStavesChoice);
}
