// Count-in and lead-in: where the first note falls, how many beats are counted, and the badge
// of numbered circles drawn over the display image.
#include <QFont>
#include <QLinearGradient>

#include <algorithm>

#include "views/staff_setting.h"
#include "views/staff_view.h"

namespace {

const char* const kBadgeOrange = "#ec8019";
const char* const kBadgeWhite = "#fffafc";

}  // namespace

// Numbers restart after the first measure: with 4 beats, circle 4 shows 4 and circle 6 shows 2.
QString StaffView::countInBadgeLabel(int circle, int beatsPerMeasure) {
    return QString::number(circle <= beatsPerMeasure || beatsPerMeasure < 1 ? circle : circle - beatsPerMeasure);
}

// Fills the start fields that the other count-in methods read. It looks up measure records, so
// openSongInView calls it after setMeasureInfos.
void StaffView::updateStartInfo() {
    startTime_ = NX_HasRap1Track() ? std::max(0, NX_GetRapStartTime()) : 0;
    startClock_ = NX_ConvertTimeToClock(startTime_);
    startMeasure_ = NX_TimeToPartNo(startTime_ + 1);
    startRecord_ = measureRecord(startMeasure_);
    startMeasureClock_ = startRecord_ != nullptr ? NX_ConvertTimeToClock(startRecord_->startTime) : 0;
    const double clocks = startRecord_ != nullptr ? beatClocks(*startRecord_) : 0;
    // Whole beats from the measure's start to the song's start; the cast drops a part beat, so
    // 1200 clocks at 480 a beat give 2.
    beatsBeforeStart_ = clocks > 0 ? static_cast<int>((startClock_ - startMeasureClock_) / clocks) : 0;
    // Less than one beat into the measure would leave nothing to count, so a full measure is
    // counted instead.
    if (beatsBeforeStart_ == 0 && startRecord_ != nullptr) beatsBeforeStart_ = std::max(1, int{startRecord_->beatsPerMeasure});
}

// A section repeat counts one measure. Count-in type 0 counts just the beats before the start, and
// other types add a measure: 4 beats before the start in a 4-beat measure make 8. A start inside
// measure 0 gets no added measure.
int StaffView::countInBeats() const {
    const int beats = rhythmNumerator();
    if (sectionRepeat_) return beats;
    if (settings_ == nullptr || settings_->mCountInType == 0) return beatsBeforeStart_;
    if (startMeasure_ == 0 && startClock_ != 0) return beatsBeforeStart_ != 0 ? beatsBeforeStart_ : beats;
    return beatsBeforeStart_ + beats;
}

bool StaffView::isPartialCountIn() const { return beatsBeforeStart_ != rhythmNumerator() || startMeasure_ == 2; }

// Outside a section repeat this holds at time 0 alone, and only for an early start: measure 0 with
// type 0, measures 0 and 1 with type 1, or a start exactly where measure 2 begins.
bool StaffView::needsCountIn(int timeMs) const {
    if (settings_ == nullptr) return false;
    if (settings_->mCountInEnabled && timeMs == 0) {
        const ScorePartInfo* third = measureRecord(2);
        if (startMeasure_ - settings_->mCountInType <= 0 ||
            (settings_->mCountInType == 1 && third != nullptr && startTime_ == third->startTime))
            return true;
    }
    if (sectionRepeat_) return timeMs == sectionStartTime(kSectionLeadMs);
    return false;
}

void StaffView::leadInTimes(int* countStartMs, int* lastBeatMs) const {
    const double clocks = startRecord_ != nullptr ? beatClocks(*startRecord_) : 0;
    if (clocks <= 0) {
        if (countStartMs) *countStartMs = -1;
        if (lastBeatMs) *lastBeatMs = -1;
        return;
    }
    // The extra half beat matches the rounding in isInLeadIn. For a start at clock 3840 with 4
    // beats of 480, the count starts at 3840 - 2160 = 1680, and just after that clock the rounded
    // number of beats left is 4.
    const int countStartClock = std::max(0, static_cast<int>(startClock_ - (countInBeats() + 0.5) * clocks));
    const int lastBeatClock = std::max(0, static_cast<int>(startClock_ - clocks));
    if (countStartMs) *countStartMs = NX_ConvertClockToTime(countStartClock);
    if (lastBeatMs) *lastBeatMs = NX_ConvertClockToTime(lastBeatClock);
}

bool StaffView::isInLeadIn(int timeMs) const {
    if (timeMs > startTime_ || settings_ == nullptr || !settings_->mCountInEnabled || !displayPainter_) return false;
    const double clocks = startRecord_ != nullptr ? beatClocks(*startRecord_) : 0;
    if (clocks <= 0) return false;
    // Rounds to the nearest beat: 730 clocks before the start at 480 a beat is 2 beats left, 700
    // clocks is 1.
    const int left = static_cast<int>((startClock_ - NX_ConvertTimeToClock(timeMs)) / clocks + 0.5);
    return 0 < left && left <= countInBeats();
}

// Can exceed countInBeats() when the song starts inside measure 0; the surplus circles at the
// front then show as already counted.
int StaffView::badgeCircleCount() const {
    if (sectionRepeat_) return rhythmNumerator();
    if (settings_ != nullptr && settings_->mCountInType == 1) return rhythmNumerator() + beatsBeforeStart_;
    return beatsBeforeStart_;
}

// k is the number of beats still to come. Nothing is drawn without an anchor measure, a beat
// length or a display painter.
void StaffView::drawBadgeAt(int anchorMeasure, int k) {
    const ScorePartInfo* anchor = measureRecord(anchorMeasure);
    if (anchor == nullptr || startRecord_ == nullptr || beatClocks(*startRecord_) <= 0 || !displayPainter_) return;
    const int d = static_cast<int>(2 * stavesSpace_);
    const int n = badgeCircleCount();
    int x = 0;
    int y = 0;
    NX_TimeToPos(anchor->startTime + 50, &x, &y);
    // The badge starts half a circle before the anchor's first column, clear of the clef, key
    // and time that open its line, and stays inside the image.
    const int width = static_cast<int>((n + 0.5) * d * 1.5);
    const int background = std::min(x - d / 2, displayImage_.width() - width - 2);
    // drawCountInBadge takes the left edge of the first circle and steps back 3d/4 for the
    // background, so that distance is added here.
    drawCountInBadge(displayPainter_.get(), n, k, background + 3 * d / 4, y + kTopMargin - firstTrackY_, d);
}

void StaffView::drawLeadInCountdown() {
    if (currentTime_ > startTime_ || settings_ == nullptr || !settings_->mCountInEnabled || !displayPainter_) return;
    const double clocks = startRecord_ != nullptr ? beatClocks(*startRecord_) : 0;
    if (clocks <= 0) return;
    // The 20 clocks make the count step down slightly sooner than the same rounding in isInLeadIn
    // would.
    const int left = static_cast<int>((startClock_ - (currentClock_ + 20)) / clocks + 0.5);
    int anchor = NX_TimeToPartNo(startTime_ + 50);
    // The badge goes over the measure before the one with the start, or over measure 0 when there
    // is none before it.
    if (anchor > 0) --anchor;
    // The beat now sounding counts as done, hence one less: with 1 beat left, no circle is still
    // to come.
    if (left > 0 && left - 1 <= countInBeats()) drawBadgeAt(anchor, left - 1);
}

void StaffView::drawCountIn(int beatsLeft) {
    int anchor = sectionFirstPart_;
    if (!sectionRepeat_) {
        anchor = NX_TimeToPartNo(startTime_ + 50);
        if (anchor > 0) --anchor;
    }
    drawBadgeAt(anchor, beatsLeft);
}

void StaffView::drawCountInBadge(QPainter* painter, int n, int k, int x, int y, int d) {
    if (painter == nullptr || n <= 0 || d <= 0) return;
    QPainter& p = *painter;
    QFont font(QStringLiteral("Arial"));
    const int textSize = static_cast<int>(d / 1.2);
    if (textSize > 0) {
        font.setPointSize(textSize);
        // In Qt the pixel size replaces the point size set just before, so the number scales with
        // the circle and not with the screen's resolution.
        font.setPixelSize(textSize);
    }
    font.setWeight(QFont::Normal);
    p.setFont(font);
    p.setRenderHint(QPainter::Antialiasing, true);
    // These two limits keep the background's top and left edges at least 2 pixels inside the
    // image.
    y = std::max(y, d / 2 + 2);
    x = std::max(x, 3 * d / 4 + 2);
    const int step = 3 * d / 2;
    const QRectF background(x - 3 * d / 4, y - d / 2, (n + 0.5) * step, 1.5 * d);
    QLinearGradient gradient(0, background.top(), 0, background.bottom());
    gradient.setColorAt(0, QColor("#fffaec"));
    gradient.setColorAt(1, QColor("#faa93a"));
    p.setPen(QColor(kBadgeOrange));
    p.setBrush(gradient);
    p.drawRoundedRect(background, d / 1.5, d / 1.5, Qt::AbsoluteSize);
    const int beats = rhythmNumerator();
    for (int i = 1; i <= n; ++i) {
        const QRect square(x + (i - 1) * step, (y - d / 2) + d / 4, d, d);
        // The last k circles are still to come: with n = 4 and k = 1, circles 1 to 3 are filled
        // orange and circle 4 stays white.
        const bool toCome = i > n - k;
        const QColor fill(toCome ? kBadgeWhite : kBadgeOrange);
        const QColor number(toCome ? kBadgeOrange : kBadgeWhite);
        if (toCome) p.setPen(QColor(kBadgeOrange));
        else p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawEllipse(square);
        p.setPen(number);
        p.drawText(square, Qt::AlignCenter, countInBadgeLabel(i, beats));
    }
}
