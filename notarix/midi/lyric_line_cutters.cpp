// MIDI layer: the three ways a song file's lyric events are cut into lyric line records.
#include "midi/lyric_line_cutters.h"

#include <cstring>

#include "midi/text_encoding.h"

namespace {

// Cuts lyric events into line records in three ways, all writing through a LyricLineWriter. Feed
// takes the events in time order and Finish must follow the last one, because the line still open
// is stored only there. A line is usually stored before the end of its last character is known; a
// later note-off or the next line's first character then sets it through SetPreviousLastEnd. The
// FONT and RAP cutters carry a pending line type from event to event, while control pairs are
// recognised only within one event.
constexpr int32_t kRapLineChars = 17;
constexpr int32_t kRapRestMs = 5000;

bool IsRapLead(char16_t c) { return c == u'#' || c == u'&' || c == u'\\'; }

// A RAP lead and the character after it that is skipped with it.
bool IsRapPair(char16_t lead, char16_t c) {
    return (lead == u'#' && c >= u'0' && c <= u'9') || (lead == u'&' && c == u'&') ||
           (lead == u'\\' && c >= u'a' && c <= u'z') || (lead == u'\r' && c == u'\n');
}

// The text a RAP syllable slot shows: the event without control characters and edge blanks.
std::u16string RapSyllableText(const std::u16string& units) {
    // Uses the same pair rules as RapLyricCutter::Feed, so the slot text and the copied characters
    // agree: "#5" vanishes whole, while "#a" leaves "a".
    std::u16string out;
    char16_t lead = 0;
    for (char16_t c : units) {
        const bool pair = lead != 0 && IsRapPair(lead, c);
        lead = 0;
        if (pair) continue;
        if (IsRapLead(c)) {
            lead = c;
            continue;
        }
        if (c == u'\r') lead = c;
        if (c == u'\r' || c == u'\n') continue;
        out += c;
    }
    const size_t first = out.find_first_not_of(u' ');
    if (first == std::u16string::npos) return {};
    return out.substr(first, out.find_last_not_of(u' ') - first + 1);
}

}  // namespace

std::u16string LyricEventUnits(const LyricSourceEvent& event) {
    if (event.data == nullptr || event.length == 0) return {};
    const char* raw = reinterpret_cast<const char*>(event.data);
    // The text stops at the first NUL or at length, whichever comes first, so data needs no
    // terminator.
    const std::string utf8 = ToUtf8ByCharset(std::string(raw, strnlen(raw, event.length)), "euc-kr");
    std::u16string units = Utf8ToUtf16String(utf8.c_str());
    if (units.size() > kLyricUnits) units.resize(kLyricUnits);
    return units;
}

// verse_ refers to the caller's variable, which is reset here and counted up by Feed. While it is
// -1, EndLine gives its lines type 1.
FontLyricCutter::FontLyricCutter(LyricLineSet& set, int32_t& verse) : writer_(set), verse_(verse) { verse_ = -1; }

void FontLyricCutter::Feed(const LyricSourceEvent& event) {
    lastEventMs_ = event.ms;
    if (event.message) {
        messageSeen_ = true;
        // A line stored as type 2 ends at the first note-off after it, not at the start of the
        // next line. Clearing the type keeps later note-offs from moving that end.
        if (event.IsNoteOff() && writer_.previous() && pendingType_ == 2) {
            writer_.SetPreviousLastEnd(event.ms);
            pendingType_ = 0;
        }
        return;
    }
    if (!event.IsLyric()) return;
    const std::u16string text = LyricEventUnits(event);
    // Holds the control characters read since the last copied character or line end. Blanks and
    // line breaks do not clear it, so "# 1" counts as "#1".
    std::u16string sequence;
    writer_.Open();
    for (size_t k = 0; k < text.size(); ++k) {
        const char16_t c = text[k];
        const bool afterBackslash = !sequence.empty() && sequence.back() == u'\\';
        bool endsLine = false;
        if (!sequence.empty() && sequence[0] == u'#') {
            if (c >= u'1' && c <= u'8') {
                ++verse_;
                // Because the sequence stays, "#12" raises the verse twice.
                continue;  // dropped like a blank; the sequence stays
            }
            if (c == u'#') {
                ++verse_;
                pendingType_ = 5;
            }
        } else if (!sequence.empty() && sequence[0] == u'\\' && afterBackslash) {
            if (c == u'n') {
                endsLine = true;
                // Must be set before EndLine below, which gives this type to the line being
                // closed.
                if (k + 1 < text.size() && text[k + 1] == u'#' && verse_ >= 0 && messageSeen_) pendingType_ = 2;
            } else if (c == u's') {
                blankRequested_ = true;
            }
        }
        if (endsLine) {
            EndLine();
            sequence.clear();
            continue;
        }
        // The "s" of a blank request joins the sequence here, or it would be copied as text. An
        // "n" or "s" without a backslash before it is ordinary text.
        if (c == u'#' || c == u'&' || c == u'\\' || ((c == u'n' || c == u's') && afterBackslash)) {
            sequence += c;
            continue;
        }
        if (c == u' ' || c == u'\r' || c == u'\n') continue;
        AppendChar(c, event.ms);
        sequence.clear();
    }
    // From here on the flag tells whether a channel message came after this lyric event.
    messageSeen_ = false;
}

void FontLyricCutter::AppendChar(char16_t c, int32_t ms) {
    // A requested blank and its character must fit together, so a line is not closed between them.
    if (writer_.Length() + (blankRequested_ ? 2 : 1) > LyricLineWriter::kMaxChars) EndLine();
    const bool firstOfLine = writer_.Length() == 0;
    if (blankRequested_) {
        blankRequested_ = false;
        const int b = writer_.Append(u' ');
        writer_.SetStart(b, ms);
        // For a blank that opens a line the index is -1, which SetEnd ignores.
        writer_.SetEnd(b - 1, ms);
    }
    const int i = writer_.Append(c);
    writer_.SetStart(i, ms);
    if (i > 0) {
        writer_.SetEnd(i - 1, ms);
        if (writer_.CharAt(i - 1) == u' ') writer_.SetEnd(i - 2, ms);
    }
    if (firstOfLine && writer_.previous() && writer_.previous()->lineType != 2) writer_.SetPreviousLastEnd(ms);
}

void FontLyricCutter::EndLine() {
    // Repeated breaks store no empty records; the open record stays and is reused.
    if (writer_.Length() == 0) return;
    int32_t type = 0;
    if (verse_ == -1) {
        type = 1;
        pendingType_ = 1;
    } else if (pendingType_ >= 1 && pendingType_ <= 4) {
        type = pendingType_;
    }
    writer_.Store(type, verse_, false);
}

void FontLyricCutter::Finish() {
    if (writer_.Length() == 0) {
        writer_.Discard();
        return;
    }
    const int32_t start = writer_.Open().charStart[0];
    writer_.SetEnd(writer_.Length() - 1, lastEventMs_);
    // A line of type 2 keeps the end its note-off gave it.
    if (writer_.previous() && writer_.previous()->lineType != 2) writer_.SetPreviousLastEnd(start);
    writer_.Store(pendingType_, verse_, false);
}

void RapLyricCutter::Feed(const LyricSourceEvent& event) {
    lastEventMs_ = event.ms;
    if (event.IsNoteOff()) {
        if (pendingType_ == 2 && writer_.previous()) {
            // Once the next line has begun, its first character has ended the previous one.
            if (writer_.Length() == 0) writer_.SetPreviousLastEnd(event.ms);
            pendingType_ = 0;
        }
        // Note-offs before the first copied character are ignored, so they cannot count as a rest
        // or as an end time.
        if (copiedAny_) lastNoteOff_ = event.ms;
        return;
    }
    if (!event.IsLyric()) return;
    const std::u16string text = LyricEventUnits(event);
    const std::u16string syllable = RapSyllableText(text);
    bool firstOfEvent = true;
    char16_t lead = 0;
    for (char16_t c : text) {
        // Counts every unit, skipped control characters and blanks included, so the line length is
        // measured on the raw text.
        const int takenBefore = counter_++;
        const bool pair = lead != 0 && IsRapPair(lead, c);
        lead = 0;
        if (pair) continue;
        if (IsRapLead(c)) {
            lead = c;
            continue;
        }
        if (c == u' ') {
            // Long lines break only at a blank: the first one with at least 18 units counted
            // before it. The blank itself is then unit 1 of the new count.
            if (takenBefore > kRapLineChars) {
                EndLine();
                counter_ = 1;
            }
            blankRemembered_ = true;
            continue;
        }
        if (c == u'\r' || c == u'\n') {
            if (c == u'\r') lead = c;
            // Right after a line ended at a blank the line is empty, and the break is dropped.
            EndLine();
            blankRemembered_ = false;
            continue;
        }
        // Needs a note-off since the last copied character. A note-off at 6500 and a character at
        // 12000 leave 5500 ms and break the line; exactly 5000 does not.
        if (writer_.Length() > 0 && lastNoteOff_ >= 0 && event.ms - lastNoteOff_ > kRapRestMs) {
            EndLine();
            counter_ = 1;
        }
        Copy(c, event.ms, firstOfEvent, syllable);
        firstOfEvent = false;
    }
}

void RapLyricCutter::Copy(char16_t c, int32_t ms, bool firstOfEvent, const std::u16string& syllable) {
    // Read before lastNoteOff_ is cleared below. With a note-off at 1800 and this character at
    // 2000, the text before it ends at 1800; without one it ends at 2000.
    const int32_t endTime = lastNoteOff_ >= 0 ? lastNoteOff_ : ms;
    if (writer_.Length() + (blankRemembered_ ? 2 : 1) > LyricLineWriter::kMaxChars) EndLine();
    const bool firstOfLine = writer_.Length() == 0;
    if (blankRemembered_) {
        writer_.Append(u' ');
        blankRemembered_ = false;
    }
    const int i = writer_.Append(c);
    writer_.SetStart(i, ms);
    if (firstOfEvent) {
        writer_.SetSyllable(i, syllable.c_str(), static_cast<int>(syllable.size()));
        writer_.Open().lastSyllableChars = i + 1;
        // Later characters of the same event set no end for the one before; Store fills those gaps
        // when EndLine closes the line.
        if (i > 0) writer_.SetEnd(i - 1, endTime);
    }
    if (firstOfLine && writer_.previous()) writer_.SetPreviousLastEnd(endTime);
    lastNoteOff_ = -1;
    copiedAny_ = true;
}

void RapLyricCutter::EndLine() {
    counter_ = 0;
    if (writer_.Length() == 0) return;
    writer_.Store((pendingType_ >= 1 && pendingType_ <= 4) ? pendingType_ : 0, verse_, true);
    // The next line gets type 2 unless a note-off clears this before that line is stored.
    pendingType_ = 2;
}

void RapLyricCutter::Finish() {
    if (writer_.Length() > 0)
        writer_.Store((pendingType_ >= 1 && pendingType_ <= 4) ? pendingType_ : 0, verse_, false);
    else
        writer_.Discard();
    // Comes after Store so that it reaches the last line, whose final character has no later one
    // to end it.
    writer_.SetPreviousLastEnd(lastNoteOff_ >= 0 ? lastNoteOff_ : lastEventMs_);
}

void EventLyricCutter::Feed(const LyricSourceEvent& event) {
    if (!event.IsLyric()) return;
    for (char16_t c : LyricEventUnits(event)) {
        if (c == u' ' || c == u'\r' || c == u'\n') continue;
        // A full line is stored only when a twelfth character arrives, so no empty record follows
        // it.
        if (writer_.Length() >= kLineChars) writer_.Store(0, verse_, false);
        const int i = writer_.Append(c);
        writer_.SetStart(i, event.ms);
        // A provisional end, replaced by the start of the next character. Two characters at 2000
        // end at 2000 and 3000, and TimeLyricLines later spreads them to 2500 and 3000.
        writer_.SetEnd(i, event.ms + kCharMs);
        if (i > 0) writer_.SetEnd(i - 1, event.ms);
        else writer_.SetPreviousLastEnd(event.ms);
    }
}

void EventLyricCutter::Finish() {
    if (writer_.Length() > 0) writer_.Store(0, verse_, false);
    else writer_.Discard();
}
