// Which melody notes of each hand sound at the play time: an incremental search over the
// engine's note lists, ordered by start time.
#include <QtGlobal>

#include "notarix.h"
#include "views/piano.h"

void Piano::loadMelodyNotes() {
    // Hand 0 is the right hand, 1 the left, as the engine's hand rule gives them.
    for (int hand = 0; hand < 2; ++hand) {
        NoteTimeInfo* notes = NX_GetNormalTrackNotes(hand, &m_melodyCount[hand]);
        m_melodyNotes[hand] = notes;
    }
}

// Gathers the hand's keys sounding at timeMs and returns true when they differ from the current
// list. The search index only moves forward here, so going back in time needs rewindMelodySearch
// or seekMelodySearch first.
bool Piano::collectHandKeys(int timeMs, int hand, int keyShift) {
    const NoteTimeInfo* notes = m_melodyNotes[hand];
    const int count = m_melodyCount[hand];
    const uint32_t t = static_cast<uint32_t>(timeMs);
    QList<int>& keys = hand == 0 ? m_handKeys0 : m_handKeys1;
    m_scratchKeys.clear();
    int i = m_searchIndex[hand];
    int newStart = -1;
    bool sounding = false;
    while (i < count) {
        const NoteTimeInfo& r = notes[i];
        if (static_cast<uint32_t>(r.endTime) < t) {
            // Only ended notes before the first sounding one may be skipped next time. With notes
            // lasting 0 to 100, 50 to 400 and 120 to 200, at time 300 the index stays at the
            // first, since moving it to the third would lose the second, which still sounds.
            if (!sounding) newStart = i;
        } else if (static_cast<uint32_t>(r.startTime) > t) {
            break;
        } else {
            sounding = true;
            m_scratchKeys.append(keyShift + r.key - 12);
        }
        ++i;
    }
    if (newStart >= 0) m_searchIndex[hand] = newStart;
    bool same = m_scratchKeys.size() == keys.size();
    for (int k = 0; same && k < m_scratchKeys.size(); ++k) same = keys.contains(m_scratchKeys[k]);
    if (same) return false;
    keys = m_scratchKeys;
    return true;
}

void Piano::updateMelodyHighlight(int timeMs, int keyShift) {
    if (m_height <= 0) return;
    bool changed = false;
    for (int hand = 0; hand < 2; ++hand) {
        // The call stands left of the ||, so the second hand is updated even when the first has
        // changed.
        if (m_melodyNotes[hand] != nullptr && m_melodyCount[hand] > 0)
            changed = collectHandKeys(timeMs, hand, keyShift) || changed;
    }
    if (changed) update();
}

void Piano::clearMelodyHighlight() {
    m_searchIndex[0] = m_searchIndex[1] = 0;
    m_handKeys0.clear();
    m_handKeys1.clear();
    update();
}

void Piano::rewindMelodySearch(int n) {
    // Stops at the first note when n exceeds the index.
    for (int& index : m_searchIndex) index = qMax(0, index - n);
}

void Piano::seekMelodySearch(int timeMs) {
    m_playTime = timeMs;
    m_searchIndex[0] = m_searchIndex[1] = 0;
}
