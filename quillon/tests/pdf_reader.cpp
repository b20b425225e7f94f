/*
 * Reads back what the PDF tests produce, without a PDF library. One path searches the raw file
 * bytes for objects, inflates their streams and returns page contents or the hex codes of a text;
 * it relies on object headers and dictionaries being plain text in the file. The other path turns
 * a page image, from a PNG file or from pdftoppm, into grey pixels whose dark ones InkIn counts.
 * Bad input gives an empty string or a page without pixels instead of an exception, so the
 * caller's checks have to notice it.
 */
#include "quillon/tests/pdf_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <sys/wait.h>
#include <zlib.h>

#include <map>

namespace quillontest {

// A file that can't be opened gives an empty string.
std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

namespace {

// Decompresses zlib data in 16 KB pieces. Bytes after the end of the zlib stream are ignored, so
// the line break in front of "endstream" does no harm. Cut-off or damaged data ends the loop with
// another status and gives an empty string, not the part read so far.
std::string Inflate(const std::string& bytes) {
    // Zeroed allocator fields make zlib use its own default allocation.
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return {};
    std::string out;
    char buffer[16384];
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    int status = Z_OK;
    while (status == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        status = inflate(&z, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - z.avail_out);
    }
    inflateEnd(&z);
    return status == Z_STREAM_END ? out : std::string();
}

// The stream of the object that starts at `at`, inflated when it is compressed.
std::string StreamAt(const std::string& pdf, size_t at) {
    size_t start = pdf.find("stream", at);
    const size_t objectEnd = pdf.find("endobj", at);
    // Without this check an object that has no stream would return the stream of a later object.
    if (start == std::string::npos || start > objectEnd) return {};
    const bool flate = pdf.substr(at, start - at).find("/FlateDecode") != std::string::npos;
    // Skips the six letters of "stream".
    start += 6;
    while (start < pdf.size() && (pdf[start] == '\r' || pdf[start] == '\n')) ++start;
    size_t end = pdf.find("endstream", start);
    if (end == std::string::npos) return {};
    const std::string bytes = pdf.substr(start, end - start);
    return flate ? Inflate(bytes) : bytes;
}

std::string ObjectStream(const std::string& pdf, const std::string& number) {
    // The line break in front keeps object 2 from matching inside "12 0 obj".
    size_t at = pdf.find("\n" + number + " 0 obj");
    return at == std::string::npos ? std::string() : StreamAt(pdf, at);
}

}  // namespace

// Follows the /Contents references in file order. A reference whose stream can't be read still
// adds an empty string, so the size of the result stays the number of references.
std::vector<std::string> PageContents(const std::string& pdf) {
    std::vector<std::string> pages;
    static const std::regex contents("/Contents (\\d+) 0 R");
    for (auto it = std::sregex_iterator(pdf.begin(), pdf.end(), contents); it != std::sregex_iterator(); ++it)
        pages.push_back(ObjectStream(pdf, (*it)[1].str()));
    return pages;
}

// Collects the character maps of all the fonts, turned round to go from Unicode to code: an entry
// "<0102> <0048>" stores 0102 for "H". If two fonts map the same character, the later object wins.
// A character without a code makes the result "<no code>", which can't match a hex string in a
// page.
std::string TextHex(const std::string& pdf, const std::u16string& text) {
    std::map<char16_t, std::string> codes;
    static const std::regex object("\\n\\d+ 0 obj");
    static const std::regex entry("<([0-9A-F]{4})> <([0-9A-F]{4})>");
    for (auto it = std::sregex_iterator(pdf.begin(), pdf.end(), object); it != std::sregex_iterator(); ++it) {
        const std::string stream = StreamAt(pdf, static_cast<size_t>(it->position()));
        for (size_t block = stream.find("beginbfchar"); block != std::string::npos;
             block = stream.find("beginbfchar", block + 1)) {
            // If "endbfchar" is missing, the length becomes huge and substr stops at the end of
            // the stream.
            const std::string entries = stream.substr(block, stream.find("endbfchar", block) - block);
            for (auto e = std::sregex_iterator(entries.begin(), entries.end(), entry); e != std::sregex_iterator(); ++e)
                codes[static_cast<char16_t>(std::stoi((*e)[2].str(), nullptr, 16))] = (*e)[1].str();
        }
    }
    std::string hex = "<";
    for (char16_t unit : text) {
        auto code = codes.find(unit);
        if (code == codes.end()) return "<no code>";
        hex += code->second;
    }
    return hex + ">";
}

// Counts matches that don't overlap.
long CountMatches(const std::string& text, const std::regex& pattern) {
    return static_cast<long>(
        std::distance(std::sregex_iterator(text.begin(), text.end(), pattern), std::sregex_iterator()));
}

// Matches a shown hex string whose codes all lie in B000 to B6FF; a string of several codes is one
// match. The object is static because regex iterators keep a pointer to the pattern.
const std::regex& StaffCodeText() {
    static const std::regex codes("<B[0-6][0-9A-F]{2}(B[0-6][0-9A-F]{2})*> Tj");
    return codes;
}

// The rectangle is clipped to the page, and its right and bottom edges are exclusive. Where char
// is signed, a white pixel of 255 would read as -1 and count as ink without the cast.
int GrayPage::InkIn(int left, int top, int right, int bottom) const {
    int ink = 0;
    for (int y = std::max(top, 0); y < std::min(bottom, height); ++y)
        for (int x = std::max(left, 0); x < std::min(right, width); ++x)
            if (static_cast<unsigned char>(pixels[static_cast<size_t>(y) * width + x]) < 128) ++ink;
    return ink;
}

namespace {

// The bytes 00 00 01 00 give 256. The caller must make sure that four bytes are there.
uint32_t BigEndian32(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    for (size_t k = 0; k < 4; ++k) value = value << 8 | static_cast<unsigned char>(bytes[at + k]);
    return value;
}

// The PNG predictor: whichever of left, above and upper left is nearest to a + b - c, with ties
// going to a, then b. For 10, 20 and 12 the estimate is 18, the distances are 8, 2 and 6, and the
// result is 20.
int Paeth(int a, int b, int c) {
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

}  // namespace

GrayPage ReadGrayPng(const std::string& path) {
    const std::string png = ReadFileBytes(path);
    GrayPage page;
    // 33 bytes are the signature of 8 and the IHDR chunk of 25, the least a PNG can start with.
    if (png.size() < 33 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return page;
    std::string data;
    int width = 0, height = 0;
    size_t channels = 0;
    // Each chunk has 12 bytes around its data: length, type and a checksum, which is not verified
    // here.
    for (size_t at = 8; at + 12 <= png.size();) {
        const uint32_t length = BigEndian32(png, at);
        const std::string type = png.substr(at + 4, 4);
        if (at + 12 + length > png.size()) return page;
        if (type == "IHDR") {
            width = static_cast<int>(BigEndian32(png, at + 8));
            height = static_cast<int>(BigEndian32(png, at + 12));
            // 8 bits, grey (0) or grey written as RGB (2), not interlaced.
            channels = png[at + 17] == 0 ? 1 : png[at + 17] == 2 ? 3 : 0;
            if (png[at + 16] != 8 || channels == 0 || png[at + 20] != 0) return page;
        } else if (type == "IDAT") {
            // The IDAT chunks are pieces of one zlib stream, so they are joined first and inflated
            // together.
            data += png.substr(at + 8, length);
        }
        at += 12 + length;
    }
    const std::string rows = Inflate(data);
    const size_t stride = static_cast<size_t>(std::max(width, 0)) * channels;
    // Each row has one filter byte in front of its pixels, hence stride + 1.
    if (width <= 0 || height <= 0 || rows.size() < (stride + 1) * height) return page;
    std::string bytes(stride * height, '\0');
    auto at = [&](size_t x, int y) { return static_cast<int>(static_cast<unsigned char>(bytes[stride * y + x])); };
    // Rows must be rebuilt from the top and from left to right, because each prediction uses bytes
    // already decoded.
    for (int y = 0; y < height; ++y) {
        const char filter = rows[(stride + 1) * y];
        for (size_t x = 0; x < stride; ++x) {
            const int raw = static_cast<unsigned char>(rows[(stride + 1) * y + 1 + x]);
            // The left neighbour is the same channel of the previous pixel, so it lies 3 bytes
            // back in RGB; neighbours outside the image count as 0.
            const int a = x >= channels ? at(x - channels, y) : 0;
            const int b = y > 0 ? at(x, y - 1) : 0;
            const int c = x >= channels && y > 0 ? at(x - channels, y - 1) : 0;
            const int predicted = filter == 1   ? a
                                  : filter == 2 ? b
                                  : filter == 3 ? (a + b) / 2
                                  : filter == 4 ? Paeth(a, b, c)
                                                : 0;
            // Sums wrap at 256: a raw 250 with a prediction of 10 gives 4.
            bytes[stride * y + x] = static_cast<char>((raw + predicted) & 0xFF);
        }
    }
    page.width = width;
    page.height = height;
    page.pixels.resize(static_cast<size_t>(width) * height);
    // Takes the first channel of each pixel, which is enough because the three are equal in grey
    // RGB.
    for (size_t k = 0; k < page.pixels.size(); ++k) page.pixels[k] = bytes[k * channels];
    return page;
}

// Draws only the first page, and pdftoppm writes it to standard output because no output name is
// given.
GrayPage RenderGray(const std::string& pdfPath, int dpi) {
    int status = -1;
    std::string pgm =
        RunCommand("pdftoppm -gray -f 1 -l 1 -r " + std::to_string(dpi) + " " + pdfPath + " 2>/dev/null", &status);
    GrayPage page;
    // "P5\nW H\n255\n" then the rows.
    static const std::regex header("^P5\\s+(\\d+)\\s+(\\d+)\\s+255\\s");
    std::smatch match;
    // The header fits well within 64 bytes, so the pattern never has to run over the pixels. It
    // takes exactly one whitespace byte after 255, since a further one would already be a pixel.
    const std::string head = pgm.substr(0, 64);
    if (status != 0 || !std::regex_search(head, match, header)) return page;
    const int width = std::stoi(match[1].str());
    const int height = std::stoi(match[2].str());
    const size_t offset = static_cast<size_t>(match.length(0));
    if (pgm.size() < offset + static_cast<size_t>(width) * height) return page;
    page.width = width;
    page.height = height;
    page.pixels = pgm.substr(offset, static_cast<size_t>(width) * height);
    return page;
}

// Runs a shell command and returns its standard output. The status is the exit code, or -1 if the
// command couldn't be started or didn't exit normally, for example after a signal.
std::string RunCommand(const std::string& command, int* status) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        *status = -1;
        return out;
    }
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    // The pipe is read to its end before closing, so a command with much output can finish writing
    // and return its real status.
    int raw = pclose(pipe);
    *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return out;
}

}  // namespace quillontest
