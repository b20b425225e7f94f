// The three ways a song file's lyric events are cut into LyricLineInfo records.
#ifndef NOTARIX_MIDI_LYRIC_LINE_CUTTERS_H
#define NOTARIX_MIDI_LYRIC_LINE_CUTTERS_H

#include <cstdint>
#include <string>

#include "midi/lyric_line_writer.h"

// What a cutter reads of one event.
struct LyricSourceEvent {
    bool message = false;  // a channel message
    uint8_t status = 0;
    uint8_t data1 = 0;
    uint8_t data2 = 0;
    uint8_t metaType = 0;  // meta events only
    const unsigned char* data = nullptr;
    uint32_t length = 0;
    int32_t ms = 0;

    bool IsMeta() const { return !message && status == 0xFF; }
    bool IsLyric() const { return IsMeta() && metaType == 0x05; }
    bool IsNoteOff() const {
        return message && ((status & 0xF0) == 0x80 || ((status & 0xF0) == 0x90 && data2 == 0));
    }
};

// A lyric event's EUC-KR text as UTF-16, at most kLyricUnits units.
constexpr size_t kLyricUnits = 63;
std::u16string LyricEventUnits(const LyricSourceEvent& event);

// Lines of the "FONT" list (modes 1 and 2): control characters give verses, line ends and line types.
class FontLyricCutter {
public:
    FontLyricCutter(LyricLineSet& set, int32_t& verse);
    void Feed(const LyricSourceEvent& event);
    void Finish();

private:
    void AppendChar(char16_t c, int32_t ms);
    void EndLine();

    LyricLineWriter writer_;
    int32_t& verse_;
    int32_t pendingType_ = 0;
    bool messageSeen_ = false;
    bool blankRequested_ = false;
    int32_t lastEventMs_ = 0;
};

// Lines of one RAP track (mode 3): breaks at line feeds, long lines and long rests.
class RapLyricCutter {
public:
    RapLyricCutter(LyricLineSet& set, int32_t verse) : writer_(set), verse_(verse) {}
    void Feed(const LyricSourceEvent& event);
    void Finish();

private:
    void Copy(char16_t c, int32_t ms, bool firstOfEvent, const std::u16string& syllable);
    void EndLine();

    LyricLineWriter writer_;
    int32_t verse_;
    int counter_ = 0;
    int32_t lastNoteOff_ = -1;
    int32_t pendingType_ = 0;
    bool copiedAny_ = false;
    bool blankRemembered_ = false;
    int32_t lastEventMs_ = 0;
};

// Lines of plain lyric events (mode 4): at most 11 characters, one second each.
class EventLyricCutter {
public:
    static constexpr int kLineChars = 11;
    static constexpr int32_t kCharMs = 1000;

    EventLyricCutter(LyricLineSet& set, int32_t verse) : writer_(set), verse_(verse) {}
    void Feed(const LyricSourceEvent& event);
    void Finish();

private:
    LyricLineWriter writer_;
    int32_t verse_;
};

#endif
