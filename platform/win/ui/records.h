// Message boxes, shell launches, dialog results and foreground requests: nothing is shown or
// launched; each call is recorded (for tests) and traced to $WINPLAT_TRACE with "src": "ui".
#ifndef PLATFORM_WIN_UI_RECORDS_H
#define PLATFORM_WIN_UI_RECORDS_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/win/ui/messages.h"

namespace win {

constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
constexpr UINT MB_YESNOCANCEL = 0x3;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_RETRYCANCEL = 0x5;
constexpr UINT MB_ICONERROR = 0x10;
constexpr UINT MB_ICONWARNING = 0x30;
constexpr UINT MB_ICONINFORMATION = 0x40;
constexpr UINT MB_SETFOREGROUND = 0x10000;
constexpr UINT MB_TOPMOST = 0x40000;

constexpr int32_t IDOK = 1;
constexpr int32_t IDCANCEL = 2;
constexpr int32_t IDABORT = 3;
constexpr int32_t IDRETRY = 4;
constexpr int32_t IDIGNORE = 5;
constexpr int32_t IDYES = 6;
constexpr int32_t IDNO = 7;

constexpr int32_t SW_HIDE = 0;
constexpr int32_t SW_SHOWNORMAL = 1;
constexpr intptr_t SE_ERR_FNF = 2;

// Answers the next configured answer, else the first button of the type.
int32_t MessageBoxA(HWND owner, const char* text, const char* caption, UINT type);
// Answers the configured result, else 42 when the file (relative to the folder) exists and
// SE_ERR_FNF when it does not. Nothing is started.
HINSTANCE ShellExecuteA(HWND owner, const char* verb, const char* file, const char* parameters,
                        const char* directory, int32_t show);

// Icons are their resource ids: nothing is loaded.
HICON LoadIconA(HINSTANCE module, const char* name);

}  // namespace win

namespace winplat {

struct MessageBoxRecord {
    win::HWND owner;
    std::string text;
    std::string caption;
    win::UINT type;
    int32_t answer;
};

struct ShellExecuteRecord {
    win::HWND owner;
    std::string verb;
    std::string file;
    std::string parameters;
    std::string directory;
    int32_t show;
    intptr_t result;
};

struct DialogRecord {
    bool modal;
    uint32_t templateId;  // 0 for a named template
    win::HWND owner;
    intptr_t result;  // modeless: 0
};

struct UiRecords {
    std::vector<MessageBoxRecord> messageBoxes;
    std::vector<ShellExecuteRecord> shellExecutes;
    std::vector<DialogRecord> dialogs;
    std::vector<win::HWND> foreground;
};

UiRecords RecordedUi();
// Also clears the configured answers.
void ClearUiRecords();
void SetMessageBoxAnswers(std::vector<int32_t> answers);
void SetShellExecuteResult(std::optional<intptr_t> result);

uint16_t IconId(win::HICON icon);

void RecordDialog(const DialogRecord& record);
void RecordForeground(win::HWND window);

// The caller's text up to its terminator, never more than limit bytes.
std::string BoundedText(const char* text, size_t limit = 65536);

}  // namespace winplat

#endif
