// Where tests find their data files.
#ifndef TESTS_SUPPORT_TEST_PATHS_H
#define TESTS_SUPPORT_TEST_PATHS_H

#include <string>

namespace testsupport {

// The checked-in test data folder (tests/data).
std::string TestDataDir();

// A fresh file name in this test process's own temporary folder, which goes
// when the process exits.
std::string TempPath(const std::string& stem);

}  // namespace testsupport

#endif
