/*
 * Turns engine pages into pictures on the screen. A draw moves the engine to a time, fetches the
 * page's records, shifts them by the margins and paints them into the page image. That image is
 * copied over the display image, and the play cursor is painted on the copy, so moving it needs no
 * repaint of the notes. Size changes lay the page out again, which rebuilds both images and
 * rereads the metrics, or wait while the engine is held. The last draw time and the beat latches
 * are shared by all views.
 */
#include "views/staff_view.h"

#include <QColor>

#include <algorithm>
#include <cmath>

#include "base/image_utils.h"
#include "views/font_faces.h"
#include "views/record_painter.h"
#include "views/staff_setting.h"
#include "views/text_measurer.h"

namespace {

// With the last draw at 1000, unforced times 1000 to 1039 reuse the page and 1040 paints it again.
constexpr int kThrottleMs = 39;
constexpr int kRecordHeadroom = 50;
constexpr int kGroupChord = 0;
constexpr int kGroupLyric = 2;
constexpr char16_t kCursorGlyph[] = {0x113, 0};
constexpr int kBeatBoxAlpha = 0x6C;  // the "Beat" box lets the notes show through

// Process-wide, as the shell's time updates and seeks share them.
int g_lastDrawTime = -1;
bool g_beatLatch = true;
// The beat the play cursor was last drawn on (measure * kBeatsPerMeasureKey + beat), -1 for none.
constexpr long long kBeatsPerMeasureKey = 1 << 20;
long long g_cursorBeat = -1;

// True once per beat: the first time inside the first 0.15 of a beat after one outside it.
bool beatWindow(double beatPosition, bool* latch) {
    // Positions 3.05, 3.10, 3.50 and 4.02 in turn give true, false, false, true: 3.50 arms the
    // latch again. A position exactly on the beat has fraction 0, so it lies outside the window
    // and only arms the latch.
    const double fraction = beatPosition - std::trunc(beatPosition);
    if (fraction > 0 && fraction < 0.15) {
        const bool result = *latch;
        *latch = false;
        return result;
    }
    *latch = true;
    return false;
}

}  // namespace

StaffView::~StaffView() { releaseImages(); }

void StaffView::resetProcessState() {
    g_lastDrawTime = -1;
    g_beatLatch = true;
    g_cursorBeat = -1;
}

// Settings have to be set beforehand: without them the style, sizes and colours are left to the
// engine. The relayout asked for here does nothing while the view has no size.
void StaffView::init(const QString& backgroundPath) {
    NX_Init();
    if (settings_ != nullptr) {
        const StaffSetting& s = *settings_;
        // The engine's style numbers are one above the setting's: 0 becomes 1, with the part count
        // as a maximum, and 1 becomes 2, with the part count passed along with the style.
        if (s.mStaffStyle == 0) {
            NX_SetStaffStyle(1, 0);
            NX_SetMaxPartCnt(s.mPartCount);
        } else {
            NX_SetStaffStyle(2, s.mPartCount);
        }
        setLyricSize(s.mLyricSize);
        showAllPartNo(s.mPartNoType, true);
        NX_SetPianoMode(1);
        // Sizes 0 to 10 become increases of -5 to 5, so a size of 5 passes 0 and the default
        // finger size of 2 passes -3.
        NX_SetIncreaseFinger(s.mFingerSize - 5);
        NX_SetIncreaseDynMark(s.mDynMarkSize - 5);
        NX_SetIncreaseInfo(s.mDynMarkSize - 5);
        // The engine starts at its largest staff; the score opens at the note size shown.
        NX_SetMaxHeight(maxHeightForNoteSize(s.mNoteSize));
    }
    NX_SetBallanceNote(true);
    NX_SetLastSleepPartDelete(true);
    NX_SetSleepPartDelInPrint(true);
    NX_SetLyricFont(u"Gulim");
    NX_SetCodeFont(u"Malgun Gothic");
    loadFontFaceTable();
    backgroundPath_ = backgroundPath;
    if (settings_ != nullptr)
        NX_SetRtColors(settings_->mCorrectColor.rgba(), settings_->mRhythmColor.rgba(), settings_->mPitchColor.rgba());
}

// The new size is stored even while the engine is held; relayout then only notes that it is due,
// and drawing is left out.
void StaffView::setViewSize(int width, int height) {
    if (width <= 0 || height <= 0 || (width == width_ && height == height_)) return;
    width_ = width;
    height_ = height;
    relayout();
    if (engineHeld_) return;
    // The time -1 keeps currentTime_. Force lets drawPage fall back on the engine's current page
    // when the time update reports no records, as the new images are still blank.
    if (songLoaded != 0) draw(-1, true);
    else drawBackground(backgroundPath_);
}

// Unlike setViewSize this takes zero and unchanged sizes and draws nothing, so the images stay
// white until the next draw.
void StaffView::setStaffSize(int width, int height) {
    if (width < 0 || height < 0) return;
    width_ = width;
    height_ = height;
    relayout();
}

void StaffView::relayoutForCurrentSize() {
    if (width_ >= 0 && height_ >= 0) relayout();
}

void StaffView::relayout() {
    if (engineHeld_) {
        resizeHeld_ = true;
        return;
    }
    // The engine lays out only the area inside the margins: a view of 800 by 600 gives it 787 by
    // 590. The metrics are read last because they depend on this layout.
    NX_ResizeStaff(width_ - (kLeftMargin + kRightMargin), height_ - (kTopMargin + kBottomMargin));
    createImages();
    updatePageMetrics();
}

void StaffView::releaseImages() {
    // A QPainter must end before the image it paints on is destroyed or replaced, so the painters
    // go first.
    displayPainter_.reset();
    pagePainter_.reset();
    displayImage_ = QImage();
    pageImage_ = QImage();
}

void StaffView::createImages() {
    releaseImages();
    // With an empty side there are no painters either, and the drawing methods test for a painter
    // before they paint.
    if (width_ <= 0 || height_ <= 0) return;
    // Filled at once so that nothing uninitialised can reach the screen.
    displayImage_ = QImage(width_, height_, QImage::Format_ARGB32);
    displayImage_.fill(Qt::white);
    displayPainter_ = std::make_unique<QPainter>(&displayImage_);
    pageImage_ = QImage(width_, height_, QImage::Format_ARGB32);
    pageImage_.fill(Qt::white);
    pagePainter_ = std::make_unique<QPainter>(&pageImage_);
}

void StaffView::updatePageMetrics() {
    int channel = 0;
    firstTrackY_ = NX_GetFirstTrackPosY(&channel);
    sliderHeight_ = NX_GetSliderHeight();
    stavesSpace_ = static_cast<float>(NX_GetStavesSpace());
    fontInfo_ = FontInfo{};
    NX_GetFontInfo(&fontInfo_);
    int width = 0;
    int height = 0;
    // Font index 0 is the notation font; the ink width of this glyph becomes the width of the
    // "Beat" box.
    TextMeasurer::measureText(kCursorGlyph, fontInfo_.notationSize, 0, 0, &width, &height);
    cursorWidth_ = static_cast<float>(width);
}

void StaffView::updateVisibleTrackCount() { visibleTrackCount_ = NX_GetVisibleTrackCnt(); }

void StaffView::drawBackground(const QString& path) {
    if (!displayPainter_) return;
    displayImage_.fill(Qt::white);
    displayPainter_->setRenderHint(QPainter::SmoothPixmapTransform, true);
    const QImage picture(path);
    if (picture.isNull()) return;
    const int left = (width_ - picture.width()) / 2;
    // Two thirds of the spare height go above the picture: 600 spare pixels put 400 above and 200
    // below. A picture larger than the view gets negative offsets and is cropped.
    const int top = static_cast<int>((height_ - picture.height()) / 1.5);
    displayPainter_->drawImage(QPoint(left, top), picture);
}

void StaffView::setFingerSize(int value) { NX_SetIncreaseFinger(value - 5); }

void StaffView::setDynMarkSize(int value) {
    NX_SetIncreaseDynMark(value - 5);
    NX_SetIncreaseInfo(value - 5);
}

void StaffView::zoomNoteSize(double scale, bool keep) {
    if (settings_ == nullptr) return;
    // The cast truncates: 5 scaled by 1.1 is 5.5, which becomes 5 again and is then moved on to 6.
    int v = static_cast<int>(settings_->mNoteSize * scale);
    // A small size that the scale leaves where it was still moves by one, each way.
    if (v == settings_->mNoteSize && scale > 1.0) ++v;
    else if (v == settings_->mNoteSize && scale < 1.0) --v;
    v = std::clamp(v, StaffSetting::kMinNoteSize, StaffSetting::kMaxNoteSize);
    // With keep the engine gets the new size but the setting stays, so the next zoom starts from
    // the old size again.
    if (!keep) settings_->mNoteSize = v;
    NX_SetMaxHeight(maxHeightForNoteSize(v));
    relayoutForCurrentSize();
}

void StaffView::draw(int timeMs, bool force) {
    // The flag stops a draw started from within a draw. The page has to come before the cursor,
    // since drawPage copies the page image over the whole display.
    if (drawing_ || engineHeld_) return;
    drawing_ = true;
    drawPage(timeMs, force);
    updatePlayNotes(timeMs);
    // A beat cursor stands where the playing frames put it for this time, so a redraw of a
    // paused score shows the beat its last frame showed.
    const bool beatCursor = settings_ != nullptr && settings_->mTickEnabled && settings_->mTickType == 0 &&
                            findCursorBeat(timeMs < 0 ? currentTime_ : timeMs);
    // Records this beat as drawn, so that isNewCursorBeat stays false until the cursor reaches
    // another beat.
    if (beatCursor) g_cursorBeat = cursorBeatKey();
    drawPlayNotes(beatCursor);
    drawing_ = false;
}

void StaffView::setStaffStyle(int style, int partCount) {
    applyStaffStyle(style, partCount);
    relayoutForCurrentSize();
}

void StaffView::applyStaffStyle(int style, int partCount) {
    // The style here is the engine's number, not the setting's. Style 1 ignores partCount and
    // allows up to 7.
    if (style == 1) {
        NX_SetStaffStyle(1, 0);
        NX_SetMaxPartCnt(7);
    } else {
        NX_SetStaffStyle(style, partCount);
    }
}

void StaffView::holdEngine(bool held) {
    engineHeld_ = held;
    // However many resizes came during the hold, one relayout at the last size makes up for them.
    // It does not draw the page.
    if (held || !resizeHeld_) return;
    resizeHeld_ = false;
    relayoutForCurrentSize();
}

void StaffView::takeLayout() {
    if (width_ < 0 || height_ < 0) return;
    createImages();
    updatePageMetrics();
}

void StaffView::setLyricSize(int value) {
    // The engine takes the chord, lyric and third text sizes in one call, so the other two come
    // from the settings. The new value is not stored there; that is left to the caller.
    if (settings_ != nullptr) NX_SetIncreaseFont(settings_->mCodeSize, value, settings_->mThirdTextSize);
}

void StaffView::setCodeSize(int value) {
    if (settings_ != nullptr) NX_SetIncreaseFont(value, settings_->mLyricSize, settings_->mThirdTextSize);
}

// Multiplying before dividing keeps the precision in integers: 30 gives 17850 / 100 = 178, plus
// 100, so 278.
int StaffView::maxHeightForNoteSize(int noteSize) { return noteSize * 595 / 100 + 100; }

void StaffView::setMaxHeight(int value) {
    NX_SetMaxHeight(maxHeightForNoteSize(value));
    relayoutForCurrentSize();
}

void StaffView::setViewMode(int melody1, int melody2, bool enable) {
    // Modes 1 to 7 belong to the first base and 8 to 14 to the second: melody1 0 with melody2 1
    // enabled gives 1 + 2 = 3. A melody2 outside 0 to 5 leaves the base alone.
    int mode = melody1 == 1 ? 8 : 1;
    if (enable && melody2 >= 0 && melody2 <= 5) mode += melody2 + 1;
    if (settings_ != nullptr) {
        settings_->mMelody1 = melody1;
        settings_->mMelody2 = melody2;
        settings_->mMelodyOn = enable;
        settings_->mViewMode = mode;
    }
    NX_SetStaffViewMode(mode, true);
    updatePageMetrics();
}

bool StaffView::setStaffViewMode(int mode) {
    // A refused mode leaves the setting, the track count and the metrics as they were.
    if (!NX_SetStaffViewMode(mode, true)) return false;
    if (settings_ != nullptr) settings_->mViewMode = mode;
    updateVisibleTrackCount();
    updatePageMetrics();
    return true;
}

void StaffView::showAllPartNo(int type, bool relayoutNow) {
    applyPartNoType(type);
    if (relayoutNow) relayoutForCurrentSize();
}

void StaffView::applyPartNoType(int type) {
    if (type == 0 || type == 1) NX_ShowAllPartNo(0);
    else if (type == 2) NX_ShowAllPartNo(1);
}

void StaffView::drawPage(int timeMs, bool force) {
    // A step back in time, or a last draw at 0 or below, passes the throttle without force. A
    // negative time leaves currentTime_ alone but resets the last draw time, so the next draw is
    // not throttled.
    if (g_lastDrawTime > timeMs || g_lastDrawTime <= 0) {
        g_lastDrawTime = timeMs;
        if (timeMs >= 0) currentTime_ = timeMs;
    } else {
        if (timeMs <= g_lastDrawTime + kThrottleMs && !force) {
            // The page stands; the display starts again from it, so that the cursor drawn next
            // replaces the last one instead of joining it.
            if (pagePainter_) copyImageBits(&displayImage_, &pageImage_, -1, -1);
            return;
        }
        g_lastDrawTime = currentTime_ = timeMs;
    }
    const int time = timeMs < 0 ? currentTime_ : timeMs;
    int n = NX_UpdateTime(time, &cursorX_, &cursorY_);
    if (n == 0 && force) n = NX_GetScorePage();
    if (n >= 1 && pagePainter_) {
        pageImage_.fill(QColor("white"));
        // The buffer grows only when the page needs more than it holds, with 50 records to spare,
        // and never shrinks.
        if (records_.size() < static_cast<size_t>(n) + kRecordHeadroom)
            records_.assign(static_cast<size_t>(n) + kRecordHeadroom, NoteItem{});
        recordCount_ = n;
        NX_GetNoteItem(-n, records_.data(), 0);
        for (int i = 0; i < n; ++i) {
            // The engine's coordinates start inside the margins, so every point of a record is
            // moved into the image's.
            for (int k = 0; k < kNoteItemPoints; ++k) {
                records_[i].x[k] += kLeftMargin;
                records_[i].y[k] += kTopMargin;
            }
        }
        sectionMarks_.clear();
        if (sectionRepeat_ && sectionFirstPart_ != -1 && sectionLastPart_ != -1) drawSectionMarks();
        const int chordLift = settings_ != nullptr ? settings_->mChordLift : 0;
        for (int i = 0; i < n; ++i) {
            NoteItem& r = records_[i];
            // The chord lift counts in sixths of the stave space: a lift of 3 with a space of 12
            // raises the text by 6 pixels. Lyrics move down by a quarter of their size.
            // pageRecords returns the moved positions.
            if (r.kind == kNoteItemText && r.lineTag == kGroupChord)
                r.y[0] = static_cast<int>(r.y[0] - chordLift * stavesSpace_ / 6);
            else if (r.kind == kNoteItemText && r.lineTag == kGroupLyric)
                r.y[0] += fontInfo_.lyricSize / 4;
            paintDrawRecord(pagePainter_.get(), &r, settings_);
        }
    }
    if (pagePainter_) copyImageBits(&displayImage_, &pageImage_, -1, -1);
}

void StaffView::updatePlayNotes(int timeMs) {
    if (records_.empty()) return;
    PlayNoteInfo notes{};
    int count = 0;
    int noteCount = 0;
    playNotes_ = NX_GetPlayNoteList(timeMs, &count, &noteCount, &notes);
    playNoteCount_ = count;
}

void StaffView::drawPlayNotes(bool snapToBeat) {
    if (settings_ == nullptr || !settings_->mTickEnabled || !displayPainter_) return;
    QPainter& p = *displayPainter_;
    p.setRenderHint(QPainter::Antialiasing, false);
    const float cursorHeight = sliderHeight_ - stavesSpace_;
    if (settings_->mTickType != 0) {
        int t = currentTime_ + settings_->mPlayCursorDelay;
        if (t < 0) t = 0;
        // Keeps the time inside the song: with an end at 60000, times from 59981 on become 59980.
        if (t >= songEndMs - 19) t = songEndMs - 20;
        int x = 0;
        int y = 0;
        NX_TimeToPos(t, &x, &y);
        // QColor built from a QRgb ignores the alpha byte, so the default 0x00FF0000 paints opaque
        // red.
        p.fillRect(QRect(x, y + kTopMargin - firstTrackY_, 3, static_cast<int>(cursorHeight)),
                   QColor(static_cast<QRgb>(settings_->mTickColor)));
        return;
    }
    int x = cursorX_;
    int y = cursorY_;
    if (snapToBeat) {
        if (const ScorePartInfo* record = measureRecord(cursorMeasure_)) {
            // Snaps to the start of the beat: a measure at clock 960 with 480 clocks a beat and
            // cursorBeat_ 2.6 gives 1920, looked up at 1922. Without a measure record the position
            // from the last time update stands.
            const int clock = static_cast<int>(cursorMeasureClock_ + std::trunc(cursorBeat_) * beatClocks(*record));
            NX_ClockToPos(clock + 2, &x, &y);
            if (x > width_ - 2 * kRightMargin && clock != -1) NX_ClockToPos(clock + 5, &x, &y);
        }
    }
    p.setPen(Qt::NoPen);
    QColor box = settings_->mBeatColor;
    box.setAlpha(kBeatBoxAlpha);
    p.setBrush(box);
    p.drawRoundedRect(QRectF(x, y + kTopMargin - firstTrackY_, cursorWidth_, cursorHeight), 5, 5, Qt::AbsoluteSize);
}

const ScorePartInfo* StaffView::measureRecord(int measure) const {
    if (measureInfos_ == nullptr || measure < 0 || measure >= measureInfoCount_) return nullptr;
    return &measureInfos_[measure];
}

double StaffView::beatClocks(const ScorePartInfo& record) const {
    if (record.lengthTicks <= 0) return 0;
    // The division is done in double, so a length that the beats do not divide evenly keeps its
    // fraction.
    return static_cast<double>(record.lengthTicks) / std::max(1, int{record.beatsPerMeasure});
}

void StaffView::setMeasureInfos(const ScorePartInfo* infos, int count) {
    // The records are borrowed, not copied: the caller must keep the array alive until it sets
    // another or null.
    measureInfos_ = infos;
    measureInfoCount_ = infos != nullptr ? std::max(0, count) : 0;
}

bool StaffView::isNewBeat(int timeMs) {
    currentClock_ = NX_ConvertTimeToClock(timeMs);
    const ScorePartInfo* record = measureRecord(NX_TimeToPartNo(timeMs));
    const double clocks = record != nullptr ? beatClocks(*record) : 0;
    if (clocks <= 0) {
        g_beatLatch = true;
        return false;
    }
    // Counting from the measure's own start keeps the beats right after a change of metre.
    const double position = (currentClock_ - NX_ConvertTimeToClock(record->startTime)) / clocks;
    return beatWindow(position, &g_beatLatch);
}

bool StaffView::findCursorBeat(int timeMs) {
    int t = timeMs - (settings_ != nullptr ? settings_->mPlayCursorDelay : 0);
    t = std::min(t, songEndMs - 5);
    const int measure = NX_TimeToPartNo(t);
    const ScorePartInfo* record = measureRecord(measure);
    const double clocks = record != nullptr ? beatClocks(*record) : 0;
    // On false the cursor fields keep their earlier values, so they may be used only after true.
    if (clocks <= 0) return false;
    cursorMeasure_ = measure;
    cursorMeasureClock_ = NX_ConvertTimeToClock(record->startTime);
    cursorBeat_ = static_cast<float>((NX_ConvertTimeToClock(t) - cursorMeasureClock_) / clocks);
    return true;
}

long long StaffView::cursorBeatKey() const {
    // Measure 3 with cursorBeat_ 2.7 gives 3 * 1048576 + 2 = 3145730; dropping the fraction gives
    // one key for the whole beat.
    return cursorMeasure_ * kBeatsPerMeasureKey + static_cast<long long>(std::trunc(cursorBeat_));
}

void StaffView::forgetCursorBeat() { g_cursorBeat = -1; }

bool StaffView::isNewCursorBeat(int timeMs, int) {
    if (!findCursorBeat(timeMs)) {
        g_cursorBeat = -1;
        return false;
    }
    const long long beat = cursorBeatKey();
    if (beat == g_cursorBeat) return false;
    // The beat is recorded on asking, so a second call in the same beat returns false and a caller
    // told true has to draw. Jumps backwards count as new beats too.
    g_cursorBeat = beat;
    return true;
}

int StaffView::partNoAt(int timeMs) const { return NX_TimeToPartNo(timeMs); }

int StaffView::rhythmNumerator() const {
    const ScorePartInfo* first = measureRecord(0);
    return first != nullptr ? std::max(1, int{first->beatsPerMeasure}) : 0;
}

int StaffView::beatTime(int measure, int beat) const {
    const ScorePartInfo* record = measureRecord(measure);
    if (record == nullptr) return 0;
    // Beats count from 1: beat 3 of a measure at clock 1920 with 480 clocks a beat lies at 1920 +
    // 2 * 480 = 2880.
    const int clock = NX_ConvertTimeToClock(record->startTime) + static_cast<int>((beat - 1) * beatClocks(*record));
    return NX_ConvertClockToTime(clock);
}
