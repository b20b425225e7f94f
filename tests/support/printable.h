// Readable test names for texts that hold control or non-ASCII bytes.
#ifndef TESTS_SUPPORT_PRINTABLE_H
#define TESTS_SUPPORT_PRINTABLE_H

#include <string>

namespace testsupport {

// Control and non-ASCII bytes as \xNN.
std::string Printable(const std::string& text);

}  // namespace testsupport

#endif
