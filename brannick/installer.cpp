/*
 * Installs or removes one driver in one or two registry passes and returns a console report.
 * Installing looks up the registered file, unpacks the carried one under a temporary name to
 * compare versions, then copies it and writes the keys; it stops at the first pass that ends as
 * done, older or same. Its results are kept by bitness for InstallReport, which hides failures
 * listed after a success. Removal goes through every pass and deletes the folder before the keys,
 * because the folder is found through those keys and a failed attempt must stay repeatable.
 */
#include "brannick/installer.h"

#include <cstdlib>

#include "brannick/debug_print.h"
#include "brannick/driver_tables.h"
#include "brannick/file_operations.h"
#include "brannick/registry_operations.h"
#include "brannick/version_text.h"
#include "platform/win/utf.h"
#include "platform/win/win.h"

namespace brannick {
namespace {

constexpr char kParameterError[] = "실패 : 파라메터 입력이 잘못되였습니다.\n";

// InstallReport counts kDone, kOlderCarried and kSameVersion as success, since a driver file is in
// place after each of them.
enum Status : int32_t {
    kDone = 0,
    kOlderCarried = -3,
    kRegistryFailed = -4,
    kSameVersion = -5,
    kNotCarried = -6,
    kCopyFailed = -7,
    kNotAttempted = -8,  // install; for a removal: the file could not be deleted
};

std::string Utf8(const std::u16string& text) { return winplat::Utf8FromUtf16(text); }

std::u16string Join(const std::u16string& folder, const std::u16string& name) { return folder + u"/" + name; }

// The outcome for one bitness when installing, for one pass when removing. An empty oldVersion
// means no earlier version text was found and drops that line from the success report.
struct SlotResult {
    int32_t status = kDone;
    win::DWORD error = 0;
    std::u16string newVersion, oldVersion;
};

// The six keys of a pass; false (last error set) when one cannot be created.
bool WriteDriverKeys(int pass, const DriverEntry& driver, const std::u16string& target) {
    const RegistryRoots& roots = kRoots[pass];
    const std::u16string clsid = driver.clsid, name = driver.name;
    const std::u16string classKey = std::u16string(roots.classes) + u"\\" + clsid;
    const std::u16string rootClassKey = std::u16string(roots.classesRoot) + u"\\" + clsid;
    // The value with the empty name is the key's default value, where COM looks for the DLL path.
    const std::vector<std::pair<std::u16string, std::u16string>> server = {{u"", target}, {u"ThreadingModel", u"Apartment"}};
    return CreateKeyWithTexts(win::HKEY_LOCAL_MACHINE, roots.asioList, {}) &&
           CreateKeyWithTexts(win::HKEY_LOCAL_MACHINE, std::u16string(roots.asioList) + u"\\" + name,
                              {{u"CLSID", clsid}, {u"Description", name}}) &&
           CreateKeyWithTexts(win::HKEY_LOCAL_MACHINE, classKey, {{u"", name}}) &&
           CreateKeyWithTexts(win::HKEY_LOCAL_MACHINE, classKey + u"\\InprocServer32", server) &&
           CreateKeyWithTexts(win::HKEY_CLASSES_ROOT, rootClassKey, {{u"", name}}) &&
           CreateKeyWithTexts(win::HKEY_CLASSES_ROOT, rootClassKey + u"\\InprocServer32", server);
}

std::string VersionLines(const SlotResult& slot) {
    return "\t\t\t\t- 설치된 버전 = " + Utf8(slot.oldVersion) + "\n\t\t\t\t- 새로 설치하려는 버전 = " +
           Utf8(slot.newVersion) + "\n";
}

std::string InstallReport(const SlotResult (&slots)[2], int passes, const DriverEntry& driver) {
    std::string report;
    bool succeeded = false;
    // The 32-bit slot comes first. For driver 1 with two passes, once slot 0 is done, the "not
    // carried" line of slot 1 is blanked because succeeded is already set.
    for (int i = 0; i < passes; ++i) {
        const SlotResult& slot = slots[i];
        std::string line = std::to_string(kBitnessLabels[i]) + "bit " + Utf8(driver.name) + " 설치 ";
        switch (slot.status) {
            case kDone:
                line += "\t- 성공 !\n\t\t\t\t- 새 버전 = " + Utf8(slot.newVersion) + "\n";
                if (!slot.oldVersion.empty()) line += "\t\t\t\t- 이전 버전 = " + Utf8(slot.oldVersion) + "\n";
                succeeded = true;
                break;
            case kOlderCarried:
                line += "\t- 현재 설치된 버전 보다 낡은 버전을 설치하려고 합니다. -\n" + VersionLines(slot);
                succeeded = true;
                break;
            case kSameVersion:
                line += "\t- 드라이버가 이미 설치되여 있습니다. -\n" + VersionLines(slot);
                succeeded = true;
                break;
            case kRegistryFailed:
                line = succeeded ? "" : line + "\t[" + std::to_string(slot.error) + "] - 드라이버 등록 오유가 발생하였습니다. -\n";
                break;
            case kNotCarried:
                line = succeeded ? "" : line + "\t- 설치할 드라이버가 없습니다. -\n";
                break;
            case kCopyFailed:
                line = succeeded ? "" : line + "\t[" + std::to_string(slot.error) + "] - 드라이버 파일 복사가 실패하였습니다. -\n";
                break;
            default:
                line.clear();
                break;
        }
        report += "\n" + line;
    }
    report += "\n* " + Utf8(driver.name) +
              (succeeded ? " 드라이버 설치 성공! 드라이버를 리용할수 있습니다. *\n" : " 드라이버 설치 실패! 드라이버를 리용할수 없습니다. *\n");
    return report;
}

// Removes the three keys of a pass: a key already missing counts as removed.
void RemoveDriverKeys(int pass, const DriverEntry& driver, SlotResult* result) {
    const RegistryRoots& roots = kRoots[pass];
    // On Windows HKEY_CLASSES_ROOT is a merged view that includes the machine's class keys, so the
    // third key may vanish with the second.
    const std::pair<win::HKEY, std::u16string> keys[3] = {
        {win::HKEY_LOCAL_MACHINE, std::u16string(roots.asioList) + u"\\" + driver.name},
        {win::HKEY_LOCAL_MACHINE, std::u16string(roots.classes) + u"\\" + driver.clsid},
        {win::HKEY_CLASSES_ROOT, std::u16string(roots.classesRoot) + u"\\" + driver.clsid},
    };
    for (const auto& key : keys) {
        win::HKEY opened = nullptr;
        // Opening first tells a missing key, which is skipped, from one that cannot be accessed,
        // which ends the pass with the remaining keys untouched.
        win::LONG open = win::RegOpenKeyExW(key.first, key.second.c_str(), 0, win::KEY_ALL_ACCESS, &opened);
        if (open == win::ERROR_FILE_NOT_FOUND) continue;
        if (open != win::ERROR_SUCCESS) {
            result->status = kRegistryFailed;
            result->error = static_cast<win::DWORD>(open);
            return;
        }
        DeleteRegistryTree(key.first, key.second);
        win::RegCloseKey(opened);
    }
}

}  // namespace

std::string InstallDriver(const InstallerContext& context, uint32_t index, bool force) {
    DebugPrint("bForce = %d, nIndex = %d", force ? 1 : 0, static_cast<int32_t>(index));
    // Must come before the tables are indexed: they hold two drivers.
    if (index > 1) return kParameterError;
    const DriverEntry& driver = kDrivers[index];
    const int passes = context.wow64 ? 2 : 1;
    const int w = context.wow64 ? 1 : 0;
    SlotResult slots[2];
    // Slot 0 may never be reached when there are two passes; slot 1 is then filled by the first
    // pass.
    slots[0].status = kNotAttempted;
    for (int pass = 0; pass < passes; ++pass) {
        // With wow64, pass 0 handles the 64-bit file and pass 1 the 32-bit one; without it the
        // single pass handles the 32-bit file.
        const int bitness = std::abs(w - pass);
        SlotResult& slot = slots[bitness];
        std::u16string registeredClsid;
        // A driver of the same name with another CLSID counts as not registered, so its file is
        // not compared.
        const bool registered =
            ReadRegistryText(win::HKEY_LOCAL_MACHINE, std::u16string(kRoots[pass].asioList) + u"\\" + driver.name, u"CLSID",
                             &registeredClsid) &&
            registeredClsid == driver.clsid;
        const std::u16string installedPath = registered ? ReadInprocServerPath(pass, static_cast<int>(index)) : u"";
        const bool present = registered && IsExistingFile(installedPath);

        // Driver 1 with wow64: pass 0 picks entry 2 * 1 + 1 = 3, which is not carried, so pass 1
        // tries entry 2, Dravik.dll, under the Wow6432Node roots.
        const DriverFile& file = kDriverFiles[2 * index + static_cast<uint32_t>(bitness)];
        if (file.resourceId == -1) {
            slot.status = kNotCarried;
            continue;
        }
        const std::u16string folder = Join(context.programFolder, driver.name);
        const std::u16string target = Join(folder, file.fileName);
        // The temporary name lets the carried version be read while the installed file stays
        // untouched.
        const std::u16string temporary = folder + u"/~" + file.fileName;
        CreateFolderChain(folder);
        WriteResourceToFile(file.resourceId, file.resourceType, temporary);

        bool passForce = force;
        if (present) {
            slot.oldVersion = GetFileVersionText(installedPath);
            // Without version parts in the installed text force is dropped, so the comparison
            // below still runs.
            if (!HasVersionParts(slot.oldVersion)) passForce = false;
        }
        slot.newVersion = GetFileVersionText(temporary);
        if (present && !passForce) {
            VersionOrder order = CompareVersionTexts(slot.oldVersion, slot.newVersion);
            // Only these two orders end the install; otherwise the status stays kDone or
            // kNotAttempted and the copy goes ahead.
            if (order == VersionOrder::InstalledNewer) slot.status = kOlderCarried;
            if (order == VersionOrder::Same) slot.status = kSameVersion;
        }
        // Deleted before the break, so that stopping here does not leave it behind.
        win::DeleteFileW(temporary.c_str());
        if (slot.status == kOlderCarried || slot.status == kSameVersion) break;

        if (!CreateFolderChain(folder) || !WriteResourceToFile(file.resourceId, file.resourceType, target)) {
            slot.status = kCopyFailed;
            slot.error = win::GetLastError();
            continue;
        }
        // Set in advance, so a failed key leaves this status; success replaces it below.
        slot.status = kRegistryFailed;
        if (!WriteDriverKeys(pass, driver, target)) {
            slot.error = win::GetLastError();
            continue;
        }
        slot.status = kDone;
        break;
    }
    return InstallReport(slots, passes, driver);
}

std::string UninstallDriver(const InstallerContext& context, uint32_t index) {
    if (index > 1) return kParameterError;
    const DriverEntry& driver = kDrivers[index];
    const int passes = context.wow64 ? 2 : 1;
    const std::u16string installFolder = Join(context.programFolder, driver.name);
    std::string report;
    bool succeeded = false;
    for (int pass = 0; pass < passes; ++pass) {
        SlotResult result;
        // An unregistered pass yields an empty path: nothing is deleted and the status stays
        // kDone.
        const std::u16string path = ReadInprocServerPath(pass, static_cast<int>(index));
        if (!path.empty()) {
            const std::u16string folder = GetParentFolder(path);
            if (folder != installFolder) {
                // Only the folder this program installs into is ever removed.
                result.status = kNotAttempted;
                // No call failed here; the code is chosen so that the report has one to print.
                result.error = static_cast<win::DWORD>(win::ERROR_ACCESS_DENIED);
            } else if (!DeleteFolderTree(folder)) {
                if (IsExistingFile(path)) {
                    result.status = kNotAttempted;
                    result.error = win::GetLastError();
                }
            } else {
                // When both passes name the same folder, the first removes it; DeleteFolderTree
                // accepts the missing folder, so the second still gets to its keys.
                RemoveDriverKeys(pass, driver, &result);
            }
        }
        report += "\n" + std::to_string(kBitnessLabels[pass]) + "bit " + Utf8(driver.name) + " 해제 ";
        if (result.status == kDone) {
            report += "- 성공 !\n";
            succeeded = true;
        } else if (result.status == kNotAttempted) {
            report += "- [" + std::to_string(result.error) + "] : 드라이버 파일 삭제에 실패하였습니다.\n";
        } else {
            report += "- [" + std::to_string(result.error) + "] : 드라이버 등록해제 오유가 발생하였습니다.\n";
        }
    }
    report += "\n* " + Utf8(driver.name) +
              (succeeded ? " 드라이버 해제가 성과적으로 진행되였습니다.*\n" : " 드라이버 해제가 실패하였습니다.*\n");
    return report;
}

}  // namespace brannick
