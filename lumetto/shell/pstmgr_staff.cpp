// The manager's staff-setting and score-item methods for QML.
#include "notarix.h"
#include "shell/pstmgr.h"
#include "views/print_setting.h"
#include "views/staff_image.h"
#include "views/staff_view.h"

namespace {

// Takes colour, size, mouse and view-mode changes from QML and passes them to the staff setting or
// the staff item. Colour setters parse the text, store the result in staffSetting_ and redraw; the
// three practice colours also go to the engine and cause a new layout. The other calls are
// forwarded to staffImage_ and dropped while it is null, though some also update the print setting
// or the staves choice, which happens without an item too.
QColor parsedColor(const QString& text) {
    QColor colour;
    // Text that Qt cannot read gives an invalid colour, whose rgba() is opaque black; the setters
    // store it without a check.
    colour.setNamedColor(text);
    return colour;
}

// QColor's QRgb constructor ignores alpha: "#80FF0000" comes out as fully opaque red.
QColor opaque(const QColor& colour) { return QColor(static_cast<QRgb>(colour.rgba())); }

}  // namespace

void PstMgr::redrawStaff() {
    if (staffImage_ != nullptr) staffImage_->UpdateStaffImage(-1, true);
}

// Read through the QRgb constructor, so the page gets an opaque colour even where setLyricColor
// stored an alpha.
QColor PstMgr::getLyricColor() const { return QColor(static_cast<QRgb>(staffSetting_.lyricColor())); }

QColor PstMgr::getCodeColor() const { return QColor(static_cast<QRgb>(staffSetting_.codeColor())); }

void PstMgr::setLyricColor(QString p_color) {
    staffSetting_.setLyricColor(parsedColor(p_color).rgba());
    redrawStaff();
}

void PstMgr::setCodeColor(QString p_color) {
    staffSetting_.setCodeColor(parsedColor(p_color).rgba());
    redrawStaff();
}

void PstMgr::setFingerColor(QString p_color) {
    staffSetting_.setFingerColor(parsedColor(p_color));
    redrawStaff();
}

void PstMgr::setDynMarkColor(QString p_color) {
    staffSetting_.setDynMarkColor(parsedColor(p_color));
    redrawStaff();
}

void PstMgr::setKeySignColor(QString p_color) {
    staffSetting_.setKeySignColor(parsedColor(p_color));
    redrawStaff();
}

void PstMgr::setKeySign(bool p_flag) {
    staffSetting_.setKeySigned(p_flag);
    redrawStaff();
}

// The engine gets all three colours before the layout is redone, and the redraw comes last so that
// it shows the result of both.
void PstMgr::applyPracticeColors() {
    NX_SetRtColors(staffSetting_.mCorrectColor.rgba(), staffSetting_.mRhythmColor.rgba(),
                   staffSetting_.mPitchColor.rgba());
    if (staffView_ != nullptr) staffView_->relayoutForCurrentSize();
    redrawStaff();
}

void PstMgr::setCorrectColor(QString p_color) {
    staffSetting_.setCorrectColor(opaque(parsedColor(p_color)));
    applyPracticeColors();
}

void PstMgr::setRhythmColor(QString p_color) {
    staffSetting_.setRhythmColor(opaque(parsedColor(p_color)));
    applyPracticeColors();
}

void PstMgr::setPitchColor(QString p_color) {
    staffSetting_.setPitchColor(opaque(parsedColor(p_color)));
    applyPracticeColors();
}

void PstMgr::setPinchFlag(bool p_flag) {
    if (staffImage_ != nullptr) staffImage_->setPinchFlag(p_flag);
}

// Without a staff item the click counts as not handled.
bool PstMgr::onMouseClicked(float x, float y) { return staffImage_ != nullptr && staffImage_->onMouseClicked(x, y); }

void PstMgr::onMouseDraged(float x, float y) {
    if (staffImage_ != nullptr) staffImage_->onMouseDraged(x, y);
}

void PstMgr::onMouseReleased(float x, float y) {
    if (staffImage_ != nullptr) staffImage_->onMouseReleased(x, y);
}

void PstMgr::musicNoteSizeChanged(int p_val) {
    if (staffImage_ != nullptr) staffImage_->musicNoteSizeChanged(p_val);
}

void PstMgr::musicNoteSizeIncreased(double p_scale) {
    if (staffImage_ != nullptr) staffImage_->musicNoteSizeIncreased(p_scale);
}

void PstMgr::fingerSizeChanged(int p_val) {
    if (staffImage_ != nullptr) staffImage_->fingerSizeChanged(p_val);
}

void PstMgr::dynMarkSizeChanged(int p_val) {
    if (staffImage_ != nullptr) staffImage_->dynMarkSizeChanged(p_val);
}

// The print setting follows the staff's lyric size, even while no staff item exists.
void PstMgr::lyricSizeChanged(int p_val) {
    if (staffImage_ != nullptr) staffImage_->lyricSizeChanged(p_val);
    PrintSetting::instance()->followStaffLyricSize(p_val);
}

// The chord size for printing is overwritten with the staff's value on each change here.
void PstMgr::codeSizeChanged(int p_val) {
    if (staffImage_ != nullptr) staffImage_->codeSizeChanged(p_val);
    PrintSetting::instance()->setPrintChordSize(p_val);
}

void PstMgr::partNoTypeChanged(int p_val) {
    if (staffImage_ != nullptr) staffImage_->partNoTypeChanged(p_val);
}

void PstMgr::partTypeChanged(int p_type) {
    if (staffImage_ != nullptr) staffImage_->partTypeChanged(p_type);
}

void PstMgr::partCountChanged(int p_count) {
    if (staffImage_ != nullptr) staffImage_->partCountChanged(p_count);
}

void PstMgr::staffViewModeChanged(int p_mode) {
    // Only these two modes change the remembered choice, 1 for note tracks and 0 for song staves.
    // Any other mode leaves it alone, so the last choice between the two survives a switch to
    // another view.
    if (p_mode == StaffSetting::kNoteTracksMode || p_mode == StaffSetting::kSongStavesMode)
        staffSetting_.mStavesChoice = p_mode == StaffSetting::kNoteTracksMode ? 1 : 0;
    if (staffImage_ != nullptr) staffImage_->staffViewModeChanged(p_mode);
}

void PstMgr::setWholeSize(float p_width, float p_height) {
    if (staffImage_ != nullptr) staffImage_->setWholeSize(p_width, p_height);
}
