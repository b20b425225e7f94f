// Horizontal layout: room of note positions, natural measure widths and fitting into systems.
#ifndef NOTARIX_LAYOUT_MNG_PART_LEN_H
#define NOTARIX_LAYOUT_MNG_PART_LEN_H

#include <cstdint>
#include <memory>
#include <vector>

#include "score/tick_spacing.h"

class CKBaseTrack;
class CKMidiStaff;
class CKScoreNoteLine;
class CKScorePart;
class CKScoreTrack;
struct StaffLayout;

enum SpacingMode : int32_t {
    SpacingLinear = 0,
    SpacingCompressed = 1,
    SpacingEqual = 2,
};

struct PositionSegment {
    int32_t startTick = 0;
    int32_t length = 0;
    int32_t width = 0;
};

struct MeasureWidthInfo {
    int32_t width = 0;
    int32_t leadIn = 0;
    int32_t shortest = 0;
    double density = 0;
};

using SegmentList = std::vector<PositionSegment>;

class CKMngPartLen : public TickSpacing {
public:
    explicit CKMngPartLen(CKMidiStaff* owner) : owner(owner) {}
    virtual ~CKMngPartLen() = default;
    CKMngPartLen(const CKMngPartLen&) = delete;
    CKMngPartLen& operator=(const CKMngPartLen&) = delete;

    // Measure spacing.
    int ComputeNaturalWidths();
    int ComputeRecordTrackWidths();
    int ComputeMeasureWidth(int v, int merged, MeasureWidthInfo* info);
    int ComputeDensity(int v, int merged, MeasureWidthInfo* info);
    int PlaceVoiceColumns(CKBaseTrack* track, CKScorePart* part, int voice, MeasureWidthInfo* info);
    int SynchroniseVoices(int v, int merged, MeasureWidthInfo* info);
    float NoteLineSpan(CKScoreNoteLine* line, int baseWidth, int baseDuration) const;
    float WidthToSpan(int width, double density) const;
    float NaturalWidth(const CKBaseTrack* track, const CKScorePart* part, int voice) const;
    int CommonStep(int v, int merged) const;
    int BuildSegments(int v, SegmentList* segments);
    void ClearSegments();
    const SegmentList* GetSegments(int v) const;
    float TickToX(const CKScorePart* part, int tick, const CKBaseTrack* track) const override;
    float LastPositionX(const CKScorePart* part, const CKBaseTrack* track) const;
    int XToTick(int x, const CKScorePart* part, const CKBaseTrack* track) const override;
    int TextXFromHeadX(int x, int align, int textWidth, int headWidth) const override;
    int HeadXFromTextX(int x, int align, int textWidth, int headWidth) const;

    // Fitting into systems.
    int Arrange(void* lists);
    int ArrangeRecordTracks();
    int GradeViewWidth();
    void AddSystemStartAll(int v);

    CKMidiStaff* owner;
    // By visible index; an empty list: the measure has no segments.
    std::vector<SegmentList> segmentLists;
    int32_t spacingMode = 0;

private:
    const StaffLayout& Layout() const;
    int UsableWidth() const;
    int VisibleTracks() const;
    int ScoreTrackCount() const;
    // The part of a track at visible index v, or at index merged among all parts.
    static CKScorePart* PartOf(const CKBaseTrack* track, int v, bool merged);
    // The note lines of one voice of a part, clamped to the voice list.
    // The other pass of a merged repeat whose passes differ, null otherwise.
    static const CKScorePart* MergedPassOf(const CKBaseTrack* track, const CKScorePart* part);
    static void LineRange(const CKBaseTrack* track, const CKScorePart* part, int voice, int* first, int* end);
    int HeadWidth(const CKBaseTrack* track, const CKScoreNoteLine* line) const;
    int ChordRoomAt(const CKScorePart* part, int tick) const;
    bool UsesSegmentsForTick(const CKScorePart* part, const CKBaseTrack* track) const;
    void RestoreSavedSpans();

    // Work lists of SynchroniseVoices and BuildSegments, kept across calls.
    struct VoiceCursor {
        CKBaseTrack* track;
        int voice;
        bool scoreTrack;
        int offset;  // ticks of the pass before the part start
        int line;
        int end;
        int consumed = 0;
        double owed = 0;  // kept whole: truncating per step lets the voices drift apart
    };
    struct SegmentPass {
        const CKScoreTrack* track;
        const CKScorePart* part;
        int shift;  // added to the pass's ticks to place them in the measure
    };
    std::vector<VoiceCursor> cursors_;
    std::vector<double> rates_;
    std::vector<SegmentPass> passes_;
    std::vector<int> ends_;
};

#endif
