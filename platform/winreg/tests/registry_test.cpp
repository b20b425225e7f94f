/*
 * Exercises the registry calls end to end, from key creation down to the hive files on disk. Every
 * test runs on the Registry fixture, whose SimRoot member is built anew for each test and outlives
 * the handles opened in the test body. Most tests create keys first, then reach them again through
 * another spelling, root, handle or process to see what was really stored. Two tests fork, and
 * there the child reports through its exit status, because a failed assertion in the child would
 * not reach the parent.
 */
#include "platform/winreg/registry.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/win/last_error.h"
#include "platform/win/test_support/sim_root.h"
#include "platform/winreg/hive_store.h"

namespace {

using namespace win;

// An open key closed at scope end.
struct Key {
    // Null means nothing to close, so a Key whose open failed, or was expected to fail, can go out
    // of scope like the others. Do not copy a Key: both copies would close the same handle.
    HKEY handle = nullptr;
    ~Key() {
        if (handle != nullptr) RegCloseKey(handle);
    }
};

// Stores the characters without a terminator, two bytes each, so sizes read back are exactly twice
// the text length: "x" gives 2 and "22" gives 4.
LONG SetText(HKEY key, const char16_t* name, const std::u16string& text) {
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.data()),
                          static_cast<DWORD>(text.size() * 2));
}

// Gives the stored spelling of the sub-key at an index. Any failure, including an index past the
// last, comes back as an empty string, so a comparison with the expected name fails without a
// separate check of the result code.
std::u16string Subkey(HKEY key, DWORD index) {
    char16_t name[256];
    DWORD length = 256;
    if (RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) return u"";
    return std::u16string(name, length);
}

class Registry : public ::testing::Test {
protected:
    winplattest::SimRoot root;
};

TEST_F(Registry, NamesCompareWithoutCaseAndKeepTheirCase) {
    Key made;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Virellan\\MixedCase", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &made.handle, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(SetText(made.handle, u"Value", u"x"), ERROR_SUCCESS);

    Key opened;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"SOFTWARE\\virellan\\MIXEDCASE", 0, KEY_READ, &opened.handle),
              ERROR_SUCCESS);
    // With null data the call only reports the size, here 2 for the single UTF-16 unit of "x".
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExW(opened.handle, u"VALUE", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 2u);

    Key parent;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"software\\VIRELLAN", 0, KEY_READ, &parent.handle), ERROR_SUCCESS);
    // The parent was opened in yet another spelling, but enumeration gives the name as it was
    // first created.
    EXPECT_EQ(Subkey(parent.handle, 0), u"MixedCase");
}

TEST_F(Registry, CreatingAKeyCreatesItsParentsAndReportsWhatItDid) {
    Key first, second;
    DWORD disposition = 0;
    // Neither A nor B exists at this point; the one call has to make both on the way to C, and the
    // disposition speaks of C alone.
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\A\\B\\C", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &first.handle, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    // The same path in small letters must find the existing key instead of making a second one
    // beside it.
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"software\\a\\b\\c", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &second.handle, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    Key middle;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\A\\B", 0, KEY_READ, &middle.handle), ERROR_SUCCESS);
}

TEST_F(Registry, ResultCodesFollowTheWindowsRules) {
    Key key;
    // The handle to Child stays open through the whole test, because the last check needs a handle
    // whose key has been deleted.
    ASSERT_EQ(RegCreateKeyW(HKEY_CURRENT_USER, u"Software\\Codes\\Child", &key.handle), ERROR_SUCCESS);
    ASSERT_EQ(SetText(key.handle, u"Name", u"twelve chars"), ERROR_SUCCESS);

    Key missing;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Nowhere", 0, KEY_READ, &missing.handle),
              ERROR_FILE_NOT_FOUND);
    // Read straight after the failing call, since the next failure replaces the thread's last
    // error.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(RegQueryValueExW(key.handle, u"Other", nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);

    // "twelve chars" is 12 characters, so 24 bytes are needed and 10 are too few; the call must
    // put the 24 into size.
    BYTE small[10];
    DWORD size = sizeof small;
    EXPECT_EQ(RegQueryValueExW(key.handle, u"Name", nullptr, nullptr, small, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 24u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MORE_DATA));

    // "Child" takes 5 characters and a terminator, so a buffer of 4 cannot hold it. The larger
    // buffer in Subkey then gets the same entry.
    char16_t name[4];
    DWORD length = 4;
    Key codes;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Codes", 0, KEY_READ, &codes.handle), ERROR_SUCCESS);
    EXPECT_EQ(RegEnumKeyExW(codes.handle, 0, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    EXPECT_EQ(Subkey(codes.handle, 0), u"Child");
    // The length is both input and output, so it is set again before the next call. Codes has one
    // sub-key, which makes index 1 the first one past the end.
    length = 4;
    EXPECT_EQ(RegEnumKeyExW(codes.handle, 1, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);

    // The order matters: the parent is refused while Child exists, Child goes once and is then not
    // found, and only after that can the parent go.
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\Codes"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\Codes\\Child"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\Codes\\Child"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\Codes"), ERROR_SUCCESS);
    // The handle is still open but its key is gone, which has a result code of its own, distinct
    // from a missing value.
    EXPECT_EQ(SetText(key.handle, u"Name", u"gone"), ERROR_KEY_DELETED);
}

TEST_F(Registry, ValuesKeepExactlyTheBytesWritten) {
    Key key;
    ASSERT_EQ(RegCreateKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Classes\\CLSID\\{F613633D-6F16-4BF5-8830-B43A2D315C4C}",
                            &key.handle),
              ERROR_SUCCESS);
    // A braced GUID is 38 characters, so without a terminator it must come back as 76 bytes.
    std::u16string clsid = u"{F613633D-6F16-4BF5-8830-B43A2D315C4C}";
    ASSERT_EQ(SetText(key.handle, u"", clsid), ERROR_SUCCESS);  // 38 characters, no terminator
    BYTE data[100];
    DWORD size = sizeof data;
    DWORD type = 0;
    // The value was set under an empty name and is read here with a null one; both mean the key's
    // default value.
    ASSERT_EQ(RegQueryValueExW(key.handle, nullptr, nullptr, &type, data, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, 76u);
    EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(data), 38), clsid);

    // The u with two dots takes two bytes in UTF-8, so the array holds 12 bytes with its
    // terminator, but the same text is 11 UTF-16 units, or 22 bytes.
    const char utf8[] = "D\xC3\xBCsseldorf";  // terminator counted by the caller
    ASSERT_EQ(RegSetValueExA(key.handle, "Town", 0, REG_SZ, reinterpret_cast<const BYTE*>(utf8), sizeof utf8),
              ERROR_SUCCESS);
    // Each query overwrites size with the length it found, so the full buffer size has to be
    // restored before the next one.
    size = sizeof data;
    ASSERT_EQ(RegQueryValueExW(key.handle, u"Town", nullptr, nullptr, data, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 22u);
    EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(data), 11), std::u16string(u"D\u00FCsseldorf", 11));
    char narrow[32];
    size = sizeof narrow;
    ASSERT_EQ(RegQueryValueExA(key.handle, "Town", nullptr, nullptr, reinterpret_cast<BYTE*>(narrow), &size),
              ERROR_SUCCESS);
    // Reading through the A form turns the 22 stored bytes back into the original 12, with the
    // caller's terminator still among them.
    EXPECT_EQ(std::string(narrow, size), std::string(utf8, sizeof utf8));

    const uint32_t rate = 44100;
    // Only string types are converted by the A form; these four bytes must pass through unchanged.
    ASSERT_EQ(RegSetValueExA(key.handle, "SampleRate", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&rate), 4),
              ERROR_SUCCESS);
    uint32_t back = 0;
    size = 4;
    ASSERT_EQ(RegQueryValueExA(key.handle, "samplerate", nullptr, &type, reinterpret_cast<BYTE*>(&back), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(back, rate);
    EXPECT_EQ(type, REG_DWORD);
}

TEST_F(Registry, ClassesRootIsMachineSoftwareClasses) {
    Key key;
    ASSERT_EQ(RegCreateKeyW(HKEY_CLASSES_ROOT, u"CLSID\\{1}\\InprocServer32", &key.handle), ERROR_SUCCESS);
    ASSERT_EQ(SetText(key.handle, u"ThreadingModel", u"Apartment"), ERROR_SUCCESS);
    Key machine;
    // The path made through HKEY_CLASSES_ROOT is opened through its full place in the machine
    // hive, so both roots must lead to the same key and not to copies.
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Classes\\clsid\\{1}\\InprocServer32", 0, KEY_READ,
                            &machine.handle),
              ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueExW(machine.handle, u"ThreadingModel", nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    Key literal;
    // Wow6432Node is treated as an ordinary key name here. No such key was made, so the open fails
    // instead of being led to CLSID\{1}.
    EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"Wow6432Node\\CLSID\\{1}", 0, KEY_READ, &literal.handle),
              ERROR_FILE_NOT_FOUND);
}

TEST_F(Registry, WithoutAdministratorRightsMachineWritesAreDenied) {
    Key existing;
    // Has to happen while the profile still grants administrator rights; it leaves a key to attack
    // with writes and a handle that was opened for writing.
    ASSERT_EQ(RegCreateKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\ASIO", &existing.handle), ERROR_SUCCESS);
    root.WriteProfile(R"({"admin": false})");

    struct Case {
        const char* what;
        LONG result;
    };
    Key a, b, c, d, e;
    DWORD value = 1;
    // The calls run while the list is being built, in the order written, as a braced list
    // guarantees. The delete therefore runs last, and it is the call whose last error is checked
    // after the loop.
    std::vector<Case> cases = {
        {"create new", RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                       &a.handle, nullptr)},
        {"create existing for writing", RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\ASIO", 0, nullptr, 0,
                                                        KEY_WRITE, nullptr, &b.handle, nullptr)},
        {"open for writing", RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\ASIO", 0, KEY_SET_VALUE, &c.handle)},
        {"classes root", RegCreateKeyW(HKEY_CLASSES_ROOT, u"CLSID\\{2}", &d.handle)},
        {"value through an old handle",
         RegSetValueExW(existing.handle, u"x", 0, REG_DWORD, reinterpret_cast<BYTE*>(&value), 4)},
        {"delete", RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\ASIO")},
    };
    for (const Case& item : cases) EXPECT_EQ(item.result, ERROR_ACCESS_DENIED) << item.what;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

    // Reading the machine hive stays allowed, and the success also shows that the refused delete
    // left the key in place.
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\ASIO", 0, KEY_READ, &e.handle), ERROR_SUCCESS);
    Key user;
    EXPECT_EQ(RegCreateKeyW(HKEY_CURRENT_USER, u"Software\\Mine", &user.handle), ERROR_SUCCESS);
}

TEST_F(Registry, NamesAndValuesHaveLimits) {
    Key key;
    ASSERT_EQ(RegCreateKeyW(HKEY_CURRENT_USER, u"Software\\Limits", &key.handle), ERROR_SUCCESS);
    // One character more than the limit: 256 is refused for a key name and a value name alike,
    // while substr(1) leaves 255, which is accepted.
    std::u16string longName(256, u'n');
    Key tooLong;
    EXPECT_EQ(RegCreateKeyW(key.handle, longName.c_str(), &tooLong.handle), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(SetText(key.handle, longName.c_str(), u"x"), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(SetText(key.handle, longName.substr(1).c_str(), u"x"), ERROR_SUCCESS);
    // 1 << 20 is 1048576, so this value is a single byte above one mebibyte and must be refused.
    std::string big((1 << 20) + 1, 'b');
    EXPECT_EQ(RegSetValueExW(key.handle, u"big", 0, REG_BINARY, reinterpret_cast<const BYTE*>(big.data()),
                             static_cast<DWORD>(big.size())),
              ERROR_INVALID_PARAMETER);
}

TEST_F(Registry, DeleteTreeRemovesEverythingBelow) {
    Key key;
    // The open handle on B, the deepest key, must not stop the tree from being deleted.
    ASSERT_EQ(RegCreateKeyW(HKEY_CURRENT_USER, u"Software\\Tree\\A\\B", &key.handle), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteTreeW(HKEY_CURRENT_USER, u"Software\\Tree"), ERROR_SUCCESS);
    Key gone;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Tree", 0, KEY_READ, &gone.handle), ERROR_FILE_NOT_FOUND);
    // The first call removed Tree itself and not just its contents, so the second finds nothing to
    // delete.
    EXPECT_EQ(RegDeleteTreeW(HKEY_CURRENT_USER, u"Software\\Tree"), ERROR_FILE_NOT_FOUND);
}

TEST_F(Registry, AnotherProcessSeesEachChange) {
    Key key;
    ASSERT_EQ(RegCreateKeyW(HKEY_CURRENT_USER, u"Software\\Shared", &key.handle), ERROR_SUCCESS);
    ASSERT_EQ(SetText(key.handle, u"Before", u"1"), ERROR_SUCCESS);
    pid_t child = fork();
    if (child == 0) {
        HKEY mine = nullptr;
        // The chain stops at the first failure, and the child uses a handle of its own, not the
        // one inherited from the parent.
        bool ok = RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Shared", 0, KEY_ALL_ACCESS, &mine) == ERROR_SUCCESS &&
                  RegQueryValueExW(mine, u"Before", nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
                  SetText(mine, u"Child", u"22") == ERROR_SUCCESS;
        // _exit leaves without running destructors, so the child does not tear down its copies of
        // the fixture and the key, nor go on to run the remaining tests.
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    DWORD size = 0;
    // The parent's handle dates from before the fork, so it must pick up a change made later by
    // another process. The check on Before shows that the child's write added to the key without
    // replacing it.
    EXPECT_EQ(RegQueryValueExW(key.handle, u"Child", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(RegQueryValueExW(key.handle, u"Before", nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
}

TEST_F(Registry, AFlushedValueSurvivesAKilledProcess) {
    pid_t child = fork();
    if (child == 0) {
        HKEY key = nullptr;
        DWORD flags = 0x4002;
        // Flushing the root handle must cover the whole hive, including the value just set below
        // it. The process then kills itself, so no exit code or destructor gets a chance to save
        // anything.
        if (RegCreateKeyA(HKEY_CURRENT_USER, "SOFTWARE\\TAVRIX v2 by Korrin\\Defaults", &key) == ERROR_SUCCESS &&
            RegSetValueExA(key, "Flags", 0, REG_DWORD, reinterpret_cast<BYTE*>(&flags), 4) == ERROR_SUCCESS &&
            RegFlushKey(HKEY_CURRENT_USER) == ERROR_SUCCESS) {
            raise(SIGKILL);
        }
        // Reached only when one of the three calls failed; the parent sees a normal exit instead
        // of SIGKILL and fails there.
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    Key key;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\TAVRIX v2 by Korrin\\Defaults", 0, KEY_READ, &key.handle),
              ERROR_SUCCESS);
    DWORD flags = 0, size = 4;
    ASSERT_EQ(RegQueryValueExA(key.handle, "Flags", nullptr, nullptr, reinterpret_cast<BYTE*>(&flags), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(flags, 0x4002u);
}

TEST_F(Registry, ADamagedHiveLoadsWhatParses) {
    std::string folder = root.path() + "/registry";
    ASSERT_EQ(system(("mkdir -p '" + folder + "'").c_str()), 0);
    // The file is in place before this test's first registry call, so the open below has to load
    // it from disk.
    winplattest::WriteWholeFile(winplat::HiveFilePath("HKCU"),
                                "[HKCU\\Software\\Good]\n"
                                "\"Kept\"=REG_DWORD:0x00000007\n"
                                "\"Broken\"=REG_DWORD:seven\n"
                                "garbage line\n"
                                "[HKCU\\Software\\Also]\n"
                                "\"Text\"=REG_SZ(4):\"ab\"\n");
    std::string sink = root.path() + "/debug.txt";
    // Set around the first open only, because the load that reports the bad lines happens there.
    // The variable belongs to the whole process and would otherwise carry over into later tests.
    setenv("NOTARIX_DEBUG", sink.c_str(), 1);
    Key good, also;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Good", 0, KEY_READ, &good.handle), ERROR_SUCCESS);
    unsetenv("NOTARIX_DEBUG");
    EXPECT_EQ(RegQueryValueExW(good.handle, u"Kept", nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    // A value that does not parse is absent, not present with a zero or empty content.
    EXPECT_EQ(RegQueryValueExW(good.handle, u"Broken", nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
    // This block follows the garbage line, so one bad line must not end the parse.
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Also", 0, KEY_READ, &also.handle), ERROR_SUCCESS);
    std::string reported = winplattest::ReadWholeFile(sink);
    EXPECT_NE(reported.find("line 3"), std::string::npos) << reported;
    EXPECT_NE(reported.find("line 4"), std::string::npos) << reported;
}

}  // namespace
