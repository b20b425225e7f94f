// Reads back what tests need of a PDF file that libHaru wrote with plain content streams.
#ifndef QUILLON_TESTS_PDF_READER_H
#define QUILLON_TESTS_PDF_READER_H

#include <string>
#include <vector>

namespace quillontest {

std::string ReadFileBytes(const std::string& path);

// The content stream of each page, in page order.
std::vector<std::string> PageContents(const std::string& pdf);

// Runs a shell command and returns its standard output; status gets the exit status.
std::string RunCommand(const std::string& command, int* status);

}  // namespace quillontest

#endif
