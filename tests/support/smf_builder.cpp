/*
 * Assembles MIDI files in memory from chained calls. Each event call appends its delta, status and
 * data to its track's body at once, so call order is file order. The file builder keeps tracks and
 * raw chunks in one ordered list and turns them into bytes only in Build, where lengths, the track
 * count and missing end events are filled in. Settings that override those values change just the
 * written numbers or cut the result, which is how malformed files are made.
 */
#include "tests/support/smf_builder.h"

#include <cctype>
#include <fstream>
#include <stdexcept>

#include "tests/support/test_paths.h"

namespace testsupport {

namespace {

// Writes the lowest given number of bytes, highest first: 480 in two bytes gives 01 E0.
void AppendBigEndian(Bytes* out, uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out->push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void Append(Bytes* out, const Bytes& more) { out->insert(out->end(), more.begin(), more.end()); }

}  // namespace

// Splits the value into groups of 7 bits, highest first, with the top bit set on all but the last:
// 480 is 3 * 128 + 96, giving 83 60. Zero still takes one byte.
Bytes VarLen(uint32_t value) {
    int n = 1;
    while (n < 4 && (value >> (7 * n)) != 0) ++n;
    Bytes out;
    for (int i = n - 1; i >= 0; --i) {
        uint8_t group = static_cast<uint8_t>((value >> (7 * i)) & 0x7F);
        out.push_back(i > 0 ? static_cast<uint8_t>(group | 0x80) : group);
    }
    return out;
}

Bytes HexToBytes(const std::string& hex) {
    Bytes out;
    // The high digit waiting for its partner, or -1 when none is. Since spaces are skipped, they
    // may even separate the two digits of a byte.
    int pending = -1;
    for (char c : hex) {
        if (std::isspace(static_cast<unsigned char>(c))) continue;
        if (!std::isxdigit(static_cast<unsigned char>(c))) throw std::invalid_argument("not hex: " + hex);
        int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::toupper(c) - 'A' + 10;
        if (pending < 0) {
            pending = digit;
        } else {
            out.push_back(static_cast<uint8_t>(pending * 16 + digit));
            pending = -1;
        }
    }
    if (pending >= 0) throw std::invalid_argument("odd hex digits: " + hex);
    return out;
}

// Leaves out only a repeated channel status. Meta and sysex events also pass through here and
// replace lastStatus_, so the next channel message after one gets its status written in full.
void TrackBuilder::Status(uint8_t status) {
    bool channel = status >= 0x80 && status < 0xF0;
    if (!(runningStatus_ && channel && status == lastStatus_)) body_.push_back(status);
    lastStatus_ = status;
}

void TrackBuilder::Channel(uint32_t delta, uint8_t status, std::initializer_list<int> data) {
    Delta(delta);
    Status(status);
    // Keeps 7 bits, so a data byte can't be taken for a status byte; 128 is written as 0.
    for (int d : data) body_.push_back(static_cast<uint8_t>(d & 0x7F));
}

TrackBuilder& TrackBuilder::NoteOn(uint32_t delta, int channel, int key, int velocity) {
    Channel(delta, static_cast<uint8_t>(0x90 | (channel & 0xF)), {key, velocity});
    return *this;
}

TrackBuilder& TrackBuilder::NoteOff(uint32_t delta, int channel, int key, int velocity) {
    Channel(delta, static_cast<uint8_t>(0x80 | (channel & 0xF)), {key, velocity});
    return *this;
}

TrackBuilder& TrackBuilder::Control(uint32_t delta, int channel, int controller, int value) {
    Channel(delta, static_cast<uint8_t>(0xB0 | (channel & 0xF)), {controller, value});
    return *this;
}

TrackBuilder& TrackBuilder::Program(uint32_t delta, int channel, int program) {
    Channel(delta, static_cast<uint8_t>(0xC0 | (channel & 0xF)), {program});
    return *this;
}

TrackBuilder& TrackBuilder::PitchBend(uint32_t delta, int channel, int value14) {
    // Low 7 bits first: the centre value 8192 gives 00 40.
    Channel(delta, static_cast<uint8_t>(0xE0 | (channel & 0xF)), {value14 & 0x7F, (value14 >> 7) & 0x7F});
    return *this;
}

TrackBuilder& TrackBuilder::Message(uint32_t delta, uint8_t status, const Bytes& data) {
    Delta(delta);
    Status(status);
    Append(&body_, data);
    return *this;
}

TrackBuilder& TrackBuilder::Meta(uint32_t delta, uint8_t type, const Bytes& data) {
    Delta(delta);
    Status(0xFF);
    body_.push_back(type);
    Append(&body_, VarLen(static_cast<uint32_t>(data.size())));
    Append(&body_, data);
    // Only an end event written through Meta is noticed; one added with Raw needs NoEndOfTrack()
    // as well, or Chunk appends a second.
    if (type == 0x2F) endWritten_ = true;
    return *this;
}

TrackBuilder& TrackBuilder::MetaText(uint32_t delta, uint8_t type, const std::string& text) {
    return Meta(delta, type, Bytes(text.begin(), text.end()));
}

TrackBuilder& TrackBuilder::Tempo(uint32_t delta, uint32_t usPerQuarter) {
    // Three bytes, highest first: 500000 gives 07 A1 20.
    return Meta(delta, 0x51, {static_cast<uint8_t>(usPerQuarter >> 16), static_cast<uint8_t>(usPerQuarter >> 8),
                              static_cast<uint8_t>(usPerQuarter)});
}

TrackBuilder& TrackBuilder::TimeSignature(uint32_t delta, int numerator, int denominatorPower, int clocks, int n32) {
    return Meta(delta, 0x58, {static_cast<uint8_t>(numerator), static_cast<uint8_t>(denominatorPower),
                              static_cast<uint8_t>(clocks), static_cast<uint8_t>(n32)});
}

TrackBuilder& TrackBuilder::KeySignature(uint32_t delta, int sharps, bool minor) {
    // Flats are negative and stored in two's complement, so -3 becomes FD.
    return Meta(delta, 0x59, {static_cast<uint8_t>(static_cast<int8_t>(sharps)), static_cast<uint8_t>(minor ? 1 : 0)});
}

TrackBuilder& TrackBuilder::Port(uint32_t delta, int port) { return Meta(delta, 0x21, {static_cast<uint8_t>(port)}); }

TrackBuilder& TrackBuilder::EndOfTrack(uint32_t delta) { return Meta(delta, 0x2F, {}); }

TrackBuilder& TrackBuilder::NoEndOfTrack() {
    noEnd_ = true;
    return *this;
}

TrackBuilder& TrackBuilder::Sysex(uint32_t delta, const Bytes& data, uint8_t status) {
    Delta(delta);
    Status(status);
    Append(&body_, VarLen(static_cast<uint32_t>(data.size())));
    Append(&body_, data);
    return *this;
}

TrackBuilder& TrackBuilder::Delta(uint32_t delta) {
    Append(&body_, VarLen(delta));
    return *this;
}

// Leaves lastStatus_ as it was, so with running status on, the next channel message is still
// compared with the last status written through the other calls.
TrackBuilder& TrackBuilder::Raw(const Bytes& bytes) {
    Append(&body_, bytes);
    return *this;
}

TrackBuilder& TrackBuilder::RunningStatus(bool on) {
    runningStatus_ = on;
    return *this;
}

TrackBuilder& TrackBuilder::DeclaredLength(uint32_t length) {
    declaredLength_ = length;
    return *this;
}

TrackBuilder& TrackBuilder::Tag(const std::string& fourLetters) {
    tag_ = fourLetters;
    return *this;
}

TrackBuilder& TrackBuilder::Track() { return owner_->Track(); }

Bytes TrackBuilder::Chunk() const {
    // Works on a copy, so the automatic end event never enters body_ and the track can be extended
    // and built again.
    Bytes body = body_;
    if (!endWritten_ && !noEnd_) Append(&body, {0x00, 0xFF, 0x2F, 0x00});
    Bytes out(tag_.begin(), tag_.end());
    // Pads or cuts the tag to four bytes, keeping the length field at its place.
    out.resize(4, ' ');
    // A declared length changes only this number; the body below is written whole.
    AppendBigEndian(&out, declaredLength_.value_or(static_cast<uint32_t>(body.size())), 4);
    Append(&out, body);
    return out;
}

SmfBuilder& SmfBuilder::Format(uint16_t format) {
    format_ = format;
    return *this;
}

SmfBuilder& SmfBuilder::Division(uint16_t division) {
    division_ = division;
    return *this;
}

SmfBuilder& SmfBuilder::DeclaredTrackCount(uint16_t count) {
    declaredTracks_ = count;
    return *this;
}

SmfBuilder& SmfBuilder::HeaderLength(uint32_t length) {
    headerLength_ = length;
    return *this;
}

SmfBuilder& SmfBuilder::NoHeader() {
    noHeader_ = true;
    return *this;
}

TrackBuilder& SmfBuilder::Track() {
    // A deque keeps its elements in place when growing at the end, so references returned earlier
    // and the pointers in pieces_ stay valid. Those pointers, and each track's pointer back to its
    // owner, are also why the builder can't be copied.
    tracks_.emplace_back(this);
    pieces_.push_back({&tracks_.back(), {}});
    return tracks_.back();
}

SmfBuilder& SmfBuilder::ForeignChunk(const std::string& tag, const testsupport::Bytes& body) {
    testsupport::Bytes chunk(tag.begin(), tag.end());
    chunk.resize(4, ' ');
    AppendBigEndian(&chunk, static_cast<uint32_t>(body.size()), 4);
    Append(&chunk, body);
    // A null track marks a piece of ready bytes. It isn't counted in the header's track count.
    pieces_.push_back({nullptr, chunk});
    return *this;
}

SmfBuilder& SmfBuilder::Raw(const testsupport::Bytes& bytes) {
    pieces_.push_back({nullptr, bytes});
    return *this;
}

SmfBuilder& SmfBuilder::TruncateTo(size_t size) {
    truncateTo_ = size;
    return *this;
}

SmfBuilder& SmfBuilder::TruncateBy(size_t count) {
    truncateBy_ = count;
    return *this;
}

testsupport::Bytes SmfBuilder::Build() const {
    testsupport::Bytes out;
    if (!noHeader_) {
        out = {'M', 'T', 'h', 'd'};
        AppendBigEndian(&out, headerLength_, 4);
        testsupport::Bytes fields;
        AppendBigEndian(&fields, format_, 2);
        AppendBigEndian(&fields, declaredTracks_.value_or(static_cast<uint16_t>(tracks_.size())), 2);
        AppendBigEndian(&fields, division_, 2);
        // A shorter header loses fields from the end: length 4 keeps the format and track count
        // but drops the division.
        fields.resize(headerLength_ < 6 ? headerLength_ : 6);
        Append(&out, fields);
        // Padding is written only for lengths below 1 MiB; a larger one is just declared, without
        // allocating that much.
        if (headerLength_ > 6 && headerLength_ < (1u << 20)) out.resize(out.size() + headerLength_ - 6, 0);
    }
    // Tracks are rendered here in the order they were added, so events appended after a later
    // track was begun are still included.
    for (const Piece& piece : pieces_) Append(&out, piece.track ? piece.track->Chunk() : piece.raw);
    // Both cuts can apply, this one first: 100 bytes cut to 50 and then by 10 leave 40. Cutting by
    // the whole size or more leaves an empty file.
    if (truncateTo_ && *truncateTo_ < out.size()) out.resize(*truncateTo_);
    out.resize(truncateBy_ < out.size() ? out.size() - truncateBy_ : 0);
    return out;
}

std::string SmfBuilder::WriteTempFile(const std::string& stem) const {
    std::string path = TempPath(stem) + ".mid";
    // Throws on failure, so a returned path is one whose write reported success.
    if (!WriteFile(path, Build())) throw std::runtime_error("cannot write " + path);
    return path;
}

bool WriteFile(const std::string& path, const testsupport::Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // If the file could not be opened, the stream is already in a failed state, the write does
    // nothing and the result is false.
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace testsupport
