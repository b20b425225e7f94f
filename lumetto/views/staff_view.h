// The score view: drives the engine for the screen, paints the current page into an image
// and the play cursor, section marks and count-in over it. GUI thread only.
#ifndef LUMETTO_VIEWS_STAFF_VIEW_H
#define LUMETTO_VIEWS_STAFF_VIEW_H

#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QString>

#include <memory>
#include <vector>

#include "notarix.h"

class StaffSetting;

class StaffV_Interface {
public:
    virtual void draw(int timeMs, bool force) = 0;
    virtual void setStaffStyle(int style, int partCount) = 0;
    virtual void setLyricSize(int value) = 0;
    virtual void setCodeSize(int value) = 0;
    virtual void setMaxHeight(int value) = 0;
    virtual void setViewMode(int melody1, int melody2, bool enable) = 0;
    virtual void showAllPartNo(int type, bool relayout) = 0;

protected:
    ~StaffV_Interface() = default;
};

class StaffView : public StaffV_Interface {
public:
    static constexpr int kLeftMargin = 3;
    static constexpr int kRightMargin = 10;
    static constexpr int kTopMargin = 10;
    static constexpr int kBottomMargin = 0;

    StaffView() = default;
    virtual ~StaffView();
    StaffView(const StaffView&) = delete;
    StaffView& operator=(const StaffView&) = delete;

    // The last draw time and both beat latches are process-wide; tests start from scratch.
    static void resetProcessState();

    void setSettings(StaffSetting* settings) { settings_ = settings; }
    StaffSetting* settings() const { return settings_; }

    void init(const QString& backgroundPath);
    void setViewSize(int width, int height);
    void setStaffSize(int width, int height);
    void relayoutForCurrentSize();
    void updatePageMetrics();
    void updateVisibleTrackCount();
    void drawBackground(const QString& path);
    void setFingerSize(int value);
    void setDynMarkSize(int value);
    void zoomNoteSize(double scale, bool keep);

    void draw(int timeMs, bool force) override;
    void setStaffStyle(int style, int partCount) override;
    void setLyricSize(int value) override;
    void setCodeSize(int value) override;
    void setMaxHeight(int value) override;
    // The engine's largest staff height for a note size (1 to 100 gives 105 to 695).
    static int maxHeightForNoteSize(int noteSize);
    void setViewMode(int melody1, int melody2, bool enable) override;
    // Shows the staves of an engine view mode (e.g. NX_VIEW_NOTE_TRACKS); false when refused.
    bool setStaffViewMode(int mode);
    void showAllPartNo(int type, bool relayout) override;
    // The engine's side of the two above, without the page laid out again: a song's load sets
    // them off the GUI thread before the layout it makes anyway.
    static void applyStaffStyle(int style, int partCount);
    static void applyPartNoType(int type);
    // The page images and metrics once the engine has laid the page out at the view's size.
    void takeLayout();
    // While a song loads on another thread the engine is the load's: a resize is kept for after it
    // and nothing is drawn.
    void holdEngine(bool held);

    void drawPage(int timeMs, bool force);
    void updatePlayNotes(int timeMs);
    void drawPlayNotes(bool snapToBeat);
    bool isNewBeat(int timeMs);
    // True when the cursor's beat at this time is not the one drawn last (a frame draws it).
    bool isNewCursorBeat(int timeMs, int bpm);
    // The next frame draws its beat whatever was drawn before (over a count-in's badge).
    static void forgetCursorBeat();
    int partNoAt(int timeMs) const;
    int rhythmNumerator() const;
    int beatTime(int measure, int beat) const;

    // Section repeat (measures 0-based, beats 1-based).
    void setSectionFirstPart(int measure) { sectionFirstPart_ = measure; }
    void setSectionLastPart(int measure) { sectionLastPart_ = measure; }
    void setSectionFirstBeat(int beat) { sectionFirstBeat_ = beat; }
    void setSectionLastBeat(int beat) { sectionLastBeat_ = beat; }
    void toggleSectionRepeat() { sectionRepeat_ = !sectionRepeat_; }
    void clearSectionRepeat() { sectionRepeat_ = false; }
    bool isSectionRepeat() const { return sectionRepeat_; }
    int sectionFirstPart() const { return sectionFirstPart_; }
    // Playback resumes a repeated section this long before its first beat, so that its first
    // notes sound.
    static constexpr int kSectionLeadMs = 20;
    int sectionStartTime(int leadMs) const;
    int sectionEndTime() const;
    void drawSectionMarks();
    // The rectangles the last page draw greyed, in page pixels.
    const std::vector<QRectF>& sectionMarks() const { return sectionMarks_; }

    // Count-in and lead-in.
    void updateStartInfo();
    int countInBeats() const;
    bool isPartialCountIn() const;
    bool needsCountIn(int timeMs) const;
    void leadInTimes(int* countStartMs, int* lastBeatMs) const;
    bool isInLeadIn(int timeMs) const;
    void drawLeadInCountdown();
    void drawCountIn(int beatsLeft);
    void drawCountInBadge(QPainter* painter, int n, int k, int x, int y, int d);
    // The number written in a badge circle (1-based): bars of B beats each count from 1.
    static QString countInBadgeLabel(int circle, int beatsPerMeasure);

    // Song fields, written by the shell when a song opens or closes.
    int songLoaded = 0;
    int measureCount = 0;
    int songEndMs = 0;
    void setMeasureInfos(const ScorePartInfo* infos, int count);

    int width() const { return width_; }
    int height() const { return height_; }
    int currentTime() const { return currentTime_; }
    float cursorWidth() const { return cursorWidth_; }
    int visibleTrackCount() const { return visibleTrackCount_; }
    const QString& backgroundPath() const { return backgroundPath_; }
    const QImage* displayImage() const { return displayPainter_ ? &displayImage_ : nullptr; }
    const QImage* pageImage() const { return pagePainter_ ? &pageImage_ : nullptr; }
    // The records of the current page as they were painted.
    const NoteItem* pageRecords() const { return records_.data(); }
    int pageRecordCount() const { return recordCount_; }

private:
    const ScorePartInfo* measureRecord(int measure) const;
    // Clocks per beat of a measure record; 0 when the record has no length; 0 beats count as 1.
    double beatClocks(const ScorePartInfo& record) const;
    // The cursor's measure and beat at a time (less the cursor delay); false without a measure length.
    bool findCursorBeat(int timeMs);
    long long cursorBeatKey() const;
    void relayout();
    void createImages();
    void releaseImages();
    void drawSectionMarkRange(int measure, int fromBeat, int toBeat);
    void pageMeasureRange(int* first, int* last) const;
    float systemStartX() const;
    float beatX(int measure, int beat) const;
    int badgeCircleCount() const;
    void drawBadgeAt(int anchorMeasure, int k);

    StaffSetting* settings_ = nullptr;
    QString backgroundPath_;
    int width_ = -1;
    int height_ = -1;
    const ScorePartInfo* measureInfos_ = nullptr;
    int measureInfoCount_ = 0;

    QImage pageImage_;
    std::unique_ptr<QPainter> pagePainter_;
    QImage displayImage_;
    std::unique_ptr<QPainter> displayPainter_;

    FontInfo fontInfo_{};
    int firstTrackY_ = 0;
    int sliderHeight_ = 0;
    float stavesSpace_ = 0;
    float cursorWidth_ = 0;

    std::vector<NoteItem> records_;
    int recordCount_ = 0;
    int currentTime_ = 0;
    int cursorX_ = -1;
    int cursorY_ = -1;
    const int* playNotes_ = nullptr;
    int playNoteCount_ = 0;

    int currentClock_ = 0;
    int cursorMeasure_ = 0;
    int cursorMeasureClock_ = 0;
    float cursorBeat_ = 0;
    int visibleTrackCount_ = 0;
    bool drawing_ = false;
    bool engineHeld_ = false;
    bool resizeHeld_ = false;

    bool sectionRepeat_ = false;
    int sectionFirstPart_ = -1;
    int sectionLastPart_ = -1;
    int sectionFirstBeat_ = 1;
    int sectionLastBeat_ = 1;
    float systemStartX_ = kLeftMargin;
    std::vector<QRectF> sectionMarks_;

    int startTime_ = 0;
    int startClock_ = 0;
    int startMeasure_ = 0;
    const ScorePartInfo* startRecord_ = nullptr;
    int startMeasureClock_ = 0;
    int beatsBeforeStart_ = 0;
};

#endif
