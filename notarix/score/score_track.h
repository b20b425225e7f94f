// The track class the engine creates: a base track with event tags, event range and name.
#ifndef NOTARIX_SCORE_SCORE_TRACK_H
#define NOTARIX_SCORE_SCORE_TRACK_H

#include <optional>
#include <string>

#include "score/base_track.h"

class CKScoreTrack : public CKBaseTrack {
public:
    explicit CKScoreTrack(CKMidiStaff* owner);
    ~CKScoreTrack() override = default;

    void UpdateEventRange(int endTick);
    void SetName(const char* text);
    int SetSystemScales();
    // Nearest non-rest, non-continued line before (after) index lineIndex whose note carries a
    // mark with flagsA & maskA or flagsB & maskB; null when none.
    CKScoreNoteLine* FindPrevNoteLine(int lineIndex, int voice, uint32_t maskA, uint32_t maskB,
                                      CKScorePart** outPart = nullptr,
                                      int* outInsertIndex = nullptr) const;
    CKScoreNoteLine* FindNextNoteLine(int lineIndex, int voice, uint32_t maskA, uint32_t maskB,
                                      CKScorePart** outPart = nullptr,
                                      int* outInsertIndex = nullptr) const;

    int32_t eventTag1 = -1;
    int32_t eventTag2 = -1;
    int32_t eventRange[4] = {0, 0, 0, 0};  // 0, end tick, first event tick, last event tick
    std::optional<std::string> name;
};

#endif
