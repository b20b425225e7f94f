// MIDI layer: chord symbols from marker events, split into root, quality and bass.
#include "midi/mng_code.h"

#include <algorithm>
#include <cstring>

namespace {

// Root length: a minor sign belongs to the root (Am, C#m, Bbm, and the m of Cmaj7).
size_t RootLength(const std::string& x) {
    if (x.size() >= 2 && x[1] == 'm') return 2;
    if (x.size() >= 3 && x[2] == 'm') return 3;
    if (x.size() >= 2 && (x[1] == 'b' || x[1] == '#')) return 2;
    return 1;
}

// Copies into a chord part buffer, cut at a UTF-8 character boundary when too long.
void StorePart(char (&dest)[kChordPartSize], std::string part, bool lowerSus) {
    if (lowerSus) std::replace(part.begin(), part.end(), 'S', 's');
    size_t n = std::min(part.size(), kChordPartSize - 1);
    while (n > 0 && n < part.size() && (static_cast<unsigned char>(part[n]) & 0xC0) == 0x80) --n;
    std::memcpy(dest, part.data(), n);
    dest[n] = '\0';
}

}  // namespace

void CKMngCode::AddMarker(int32_t tick, const char* text) {
    if (tick == lastTick) return;
    if (text == nullptr || text[0] == '\0') return;
    std::string x = text;
    size_t slash = x.find('/');
    bool hasBass = slash != std::string::npos && slash != 0;
    size_t r = std::min(RootLength(x), x.size());

    auto entry = std::make_unique<CodeEntry>();
    entry->startTick = tick;
    entry->endTick = tick;
    StorePart(entry->root, x.substr(0, r), false);
    size_t qualityEnd = hasBass ? slash + 1 : x.size();
    StorePart(entry->quality, r < qualityEnd ? x.substr(r, qualityEnd - r) : std::string(), true);
    if (hasBass) {
        std::string bass = x.substr(slash + 1);
        size_t r2 = std::min(RootLength(bass), bass.size());
        StorePart(entry->bassRoot, bass.substr(0, r2), false);
        StorePart(entry->bassQuality, bass.substr(r2), true);
    }
    std::memcpy(entry->shownRoot, entry->root, kChordPartSize);
    std::memcpy(entry->shownQuality, entry->quality, kChordPartSize);
    std::memcpy(entry->shownBassRoot, entry->bassRoot, kChordPartSize);
    std::memcpy(entry->shownBassQuality, entry->bassQuality, kChordPartSize);
    entry->text = x;
    lastTick = tick;
    entries.push_back(std::move(entry));
}

const CodeEntry* CKMngCode::GetAt(int32_t index) const {
    if (index < 0 || static_cast<size_t>(index) >= entries.size()) return nullptr;
    return entries[index].get();
}

// A root that no name table knows ("H", "N") is left as it is shown.
void CKMngCode::Transpose(int32_t shift, int32_t spelling) {
    transposeShift = shift;
    for (auto& e : entries) {
        if (shift == 0) std::memcpy(e->shownRoot, e->root, kChordPartSize);
        else TransposeChordRoot(e->root, shift, spelling, e->shownRoot);
        if (e->bassRoot[0] == '\0') continue;
        if (shift == 0) std::memcpy(e->shownBassRoot, e->bassRoot, kChordPartSize);
        else TransposeChordRoot(e->bassRoot, shift, spelling, e->shownBassRoot);
    }
}

void CKMngCode::ClearEntries() { entries.clear(); }
