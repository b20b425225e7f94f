// Reads back what tests need of a PDF file that libHaru wrote, inflating compressed streams.
#ifndef QUILLON_TESTS_PDF_READER_H
#define QUILLON_TESTS_PDF_READER_H

#include <regex>
#include <string>
#include <vector>

namespace quillontest {

std::string ReadFileBytes(const std::string& path);

// The content stream of each page, in page order.
std::vector<std::string> PageContents(const std::string& pdf);

// The hex string "<...>" that shows the text in the text font, read from the file's ToUnicode
// map; "<no code>" when a character has none.
std::string TextHex(const std::string& pdf, const std::u16string& text);

// Matches of the pattern in the text.
long CountMatches(const std::string& text, const std::regex& pattern);

// Text objects of notation-font codes ("<B0A1...> Tj").
const std::regex& StaffCodeText();

// A page rendered by pdftoppm in grey; at 300 dpi one pixel is one drawing unit of the A4 page.
struct GrayPage {
    int width = 0;
    int height = 0;
    std::string pixels;  // rows top to bottom
    // Pixels darker than mid grey inside [left, right) x [top, bottom), clipped to the page.
    int InkIn(int left, int top, int right, int bottom) const;
};

// An 8-bit grey PNG file (as pdftoppm -gray -png writes them); an empty page when it is none.
GrayPage ReadGrayPng(const std::string& path);

// Renders page 1 of a PDF file; an empty page when pdftoppm fails.
GrayPage RenderGray(const std::string& pdfPath, int dpi = 300);

// Runs a shell command and returns its standard output; status gets the exit status.
std::string RunCommand(const std::string& command, int* status);

}  // namespace quillontest

#endif
