// Builds Standard MIDI File bytes for tests, including broken ones.
//
//   SmfBuilder b;
//   b.Division(96);
//   b.Track().Name("Melody").Tempo(0, 500000).NoteOn(0, 0, 60, 100).NoteOff(96, 0, 60);
//   std::vector<uint8_t> bytes = b.Build();
//
// Every track gets an End of Track meta event unless it wrote one or NoEndOfTrack() was called.
#ifndef TESTS_SUPPORT_SMF_BUILDER_H
#define TESTS_SUPPORT_SMF_BUILDER_H

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

using Bytes = std::vector<uint8_t>;

// Variable-length quantity of up to 4 bytes (bits above 28 dropped).
Bytes VarLen(uint32_t value);
// Parses "4D 54 68 64" or "4D546864" into bytes.
Bytes HexToBytes(const std::string& hex);

class SmfBuilder;

class TrackBuilder {
public:
    explicit TrackBuilder(SmfBuilder* owner) : owner_(owner) {}

    // Channel messages. With running status on, a status equal to the last written one is left out.
    TrackBuilder& NoteOn(uint32_t delta, int channel, int key, int velocity);
    TrackBuilder& NoteOff(uint32_t delta, int channel, int key, int velocity = 0);
    TrackBuilder& Control(uint32_t delta, int channel, int controller, int value);
    TrackBuilder& Program(uint32_t delta, int channel, int program);
    TrackBuilder& PitchBend(uint32_t delta, int channel, int value14);
    TrackBuilder& Message(uint32_t delta, uint8_t status, const Bytes& data);

    // Meta events (the data are written as given; texts are raw bytes, e.g. EUC-KR).
    TrackBuilder& Meta(uint32_t delta, uint8_t type, const Bytes& data);
    TrackBuilder& MetaText(uint32_t delta, uint8_t type, const std::string& text);
    TrackBuilder& Text(uint32_t delta, const std::string& text) { return MetaText(delta, 0x01, text); }
    TrackBuilder& Name(const std::string& name, uint32_t delta = 0) { return MetaText(delta, 0x03, name); }
    TrackBuilder& Lyric(uint32_t delta, const std::string& text) { return MetaText(delta, 0x05, text); }
    TrackBuilder& Marker(uint32_t delta, const std::string& text) { return MetaText(delta, 0x06, text); }
    TrackBuilder& Tempo(uint32_t delta, uint32_t usPerQuarter);
    // Denominator as a power of two (2 for quarters).
    TrackBuilder& TimeSignature(uint32_t delta, int numerator, int denominatorPower, int clocks = 24, int n32 = 8);
    TrackBuilder& KeySignature(uint32_t delta, int sharps, bool minor = false);
    TrackBuilder& Port(uint32_t delta, int port);
    TrackBuilder& EndOfTrack(uint32_t delta = 0);
    TrackBuilder& NoEndOfTrack();

    // System-exclusive: status, length, data as given (include the closing F7 in data).
    TrackBuilder& Sysex(uint32_t delta, const Bytes& data, uint8_t status = 0xF0);

    // Escape hatches: a delta alone, or raw bytes in the track body.
    TrackBuilder& Delta(uint32_t delta);
    TrackBuilder& Raw(const Bytes& bytes);
    TrackBuilder& RawHex(const std::string& hex) { return Raw(HexToBytes(hex)); }

    TrackBuilder& RunningStatus(bool on);
    // Chunk length written in place of the real one.
    TrackBuilder& DeclaredLength(uint32_t length);
    TrackBuilder& Tag(const std::string& fourLetters);

    // The next track of the same file.
    TrackBuilder& Track();
    SmfBuilder& File() { return *owner_; }

    // The body bytes as written so far (without an automatic End of Track).
    const Bytes& Body() const { return body_; }
    // The whole chunk: tag, length, body and the automatic End of Track.
    Bytes Chunk() const;

private:
    void Channel(uint32_t delta, uint8_t status, std::initializer_list<int> data);
    void Status(uint8_t status);

    SmfBuilder* owner_;
    Bytes body_;
    std::string tag_ = "MTrk";
    std::optional<uint32_t> declaredLength_;
    bool runningStatus_ = false;
    uint8_t lastStatus_ = 0;
    bool endWritten_ = false;
    bool noEnd_ = false;
};

class SmfBuilder {
public:
    SmfBuilder() = default;
    SmfBuilder(const SmfBuilder&) = delete;
    SmfBuilder& operator=(const SmfBuilder&) = delete;

    SmfBuilder& Format(uint16_t format);
    SmfBuilder& Division(uint16_t division);
    // Track count written in the header; by default the number of tracks added.
    SmfBuilder& DeclaredTrackCount(uint16_t count);
    // Header chunk length; extra bytes beyond 6 are written as zeros, fewer cut the fields.
    SmfBuilder& HeaderLength(uint32_t length);
    // Writes no header chunk at all.
    SmfBuilder& NoHeader();

    // A new track chunk.
    TrackBuilder& Track();
    // A chunk of another kind between tracks.
    SmfBuilder& ForeignChunk(const std::string& tag, const Bytes& body);
    // Raw bytes after what was added so far.
    SmfBuilder& Raw(const Bytes& bytes);
    // Cuts the finished file to this many bytes.
    SmfBuilder& TruncateTo(size_t size);
    // Cuts this many bytes off the end of the finished file.
    SmfBuilder& TruncateBy(size_t count);

    Bytes Build() const;
    // Writes the bytes to a fresh temporary file and returns its path.
    std::string WriteTempFile(const std::string& stem = "smf") const;

private:
    struct Piece {
        TrackBuilder* track = nullptr;
        Bytes raw;
    };
    uint16_t format_ = 1;
    uint16_t division_ = 96;
    std::optional<uint16_t> declaredTracks_;
    uint32_t headerLength_ = 6;
    bool noHeader_ = false;
    std::deque<TrackBuilder> tracks_;
    std::vector<Piece> pieces_;
    std::optional<size_t> truncateTo_;
    size_t truncateBy_ = 0;
};

// Writes bytes to a file; false on failure.
bool WriteFile(const std::string& path, const Bytes& bytes);

}  // namespace testsupport

#endif
