/*
 * Answers message boxes, shell launches and icon loads without a desktop and keeps what was asked.
 * The caller's strings are copied into a record, the outcome is settled from a configured answer
 * or a default, and the record joins one process-wide store under its mutex. The trace event is
 * written after the lock is released, so two threads may appear in the trace in another order than
 * in the records. Tests configure answers before the calls and read a copy of the records
 * afterwards.
 */
#include "platform/win/ui/records.h"

#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>

#include "platform/win/debug_output.h"
#include "platform/win/resources.h"
#include "platform/win/trace.h"

namespace winplat {
namespace {

// One mutex guards the records and the configured results together, so other threads see
// ClearUiRecords as a single step.
struct Store {
    std::mutex lock;
    UiRecords records;
    std::deque<int32_t> answers;
    std::optional<intptr_t> shellResult;
};

// Allocated on first use and not freed, so a call made during static destruction at exit still
// finds a live store.
Store& TheStore() {
    static Store* store = new Store;
    return *store;
}

Json::Value HandleJson(const void* handle) { return Json::UInt64(reinterpret_cast<uintptr_t>(handle)); }

// Only the low four bits name the button set; icon and placement flags lie above them. For 0x40034
// the mask leaves 4, MB_YESNO, so the answer is IDYES.
int32_t FirstButton(win::UINT type) {
    switch (type & 0xF) {
        case win::MB_ABORTRETRYIGNORE: return win::IDABORT;
        case win::MB_YESNOCANCEL:
        case win::MB_YESNO: return win::IDYES;
        case win::MB_RETRYCANCEL: return win::IDRETRY;
        default: return win::IDOK;
    }
}

}  // namespace

// strnlen looks at no more than limit bytes, so text without a terminator is cut there. The cut
// counts bytes and can split a UTF-8 character.
std::string BoundedText(const char* text, size_t limit) {
    return text == nullptr ? std::string() : std::string(text, strnlen(text, limit));
}

UiRecords RecordedUi() {
    Store& store = TheStore();
    std::lock_guard<std::mutex> hold(store.lock);
    return store.records;
}

void ClearUiRecords() {
    Store& store = TheStore();
    std::lock_guard<std::mutex> hold(store.lock);
    store.records = UiRecords{};
    store.answers.clear();
    store.shellResult.reset();
}

void SetMessageBoxAnswers(std::vector<int32_t> answers) {
    Store& store = TheStore();
    std::lock_guard<std::mutex> hold(store.lock);
    // Replaces any answers still waiting instead of queuing behind them.
    store.answers.assign(answers.begin(), answers.end());
}

void SetShellExecuteResult(std::optional<intptr_t> result) {
    Store& store = TheStore();
    std::lock_guard<std::mutex> hold(store.lock);
    // Not used up by a launch as a message box answer is: it holds until it is replaced, reset
    // with nullopt or cleared.
    store.shellResult = result;
}

// The reverse of LoadIconA: the handle's low 16 bits are the resource id, and a null icon gives 0.
uint16_t IconId(win::HICON icon) { return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(icon)); }

void RecordDialog(const DialogRecord& record) {
    {
        Store& store = TheStore();
        std::lock_guard<std::mutex> hold(store.lock);
        store.records.dialogs.push_back(record);
    }
    Json::Value event;
    event["event"] = record.modal ? "dialog" : "modeless";
    event["template"] = record.templateId;
    event["owner"] = HandleJson(record.owner);
    event["result"] = Json::Int64(record.result);
    TraceEvent("ui", event);
}

void RecordForeground(win::HWND window) {
    {
        Store& store = TheStore();
        std::lock_guard<std::mutex> hold(store.lock);
        store.records.foreground.push_back(window);
    }
    Json::Value event;
    event["event"] = "foreground";
    event["window"] = HandleJson(window);
    TraceEvent("ui", event);
}

}  // namespace winplat

namespace win {

int32_t MessageBoxA(HWND owner, const char* text, const char* caption, UINT type) {
    winplat::MessageBoxRecord record{owner, winplat::BoundedText(text), winplat::BoundedText(caption), type, 0};
    {
        winplat::Store& store = winplat::TheStore();
        std::lock_guard<std::mutex> hold(store.lock);
        // The answer is taken and the record stored under one lock, so with several threads the
        // records stand in the order the answers were handed out.
        if (store.answers.empty()) {
            record.answer = winplat::FirstButton(type);
        } else {
            record.answer = store.answers.front();
            store.answers.pop_front();
        }
        store.records.messageBoxes.push_back(record);
    }
    winplat::ReportDebugLine("message box \"" + record.caption + "\": " + record.text);
    Json::Value event;
    event["event"] = "messagebox";
    event["owner"] = winplat::HandleJson(owner);
    event["text"] = record.text;
    event["caption"] = record.caption;
    event["type"] = type;
    event["answer"] = record.answer;
    winplat::TraceEvent("ui", event);
    return record.answer;
}

HINSTANCE ShellExecuteA(HWND owner, const char* verb, const char* file, const char* parameters,
                        const char* directory, int32_t show) {
    winplat::ShellExecuteRecord record{owner,
                                       winplat::BoundedText(verb, 4096),
                                       winplat::BoundedText(file, 4096),
                                       winplat::BoundedText(parameters, 4096),
                                       winplat::BoundedText(directory, 4096),
                                       show,
                                       0};
    std::optional<intptr_t> configured;
    {
        winplat::Store& store = winplat::TheStore();
        std::lock_guard<std::mutex> hold(store.lock);
        // Copied out so that the file system check below runs without holding the lock.
        configured = store.shellResult;
    }
    if (configured) {
        record.result = *configured;
    } else {
        std::filesystem::path path(record.file);
        if (path.is_relative() && !record.directory.empty()) path = std::filesystem::path(record.directory) / path;
        std::error_code error;
        // An empty name needs its own test: joined to a folder it would name the folder itself,
        // which may well exist. The error_code overload turns a failed check into "not found"
        // instead of an exception.
        record.result = !record.file.empty() && std::filesystem::exists(path, error) ? 42 : SE_ERR_FNF;
    }
    {
        winplat::Store& store = winplat::TheStore();
        std::lock_guard<std::mutex> hold(store.lock);
        store.records.shellExecutes.push_back(record);
    }
    Json::Value event;
    event["event"] = "shellexecute";
    event["verb"] = record.verb;
    event["file"] = record.file;
    event["parameters"] = record.parameters;
    event["directory"] = record.directory;
    event["show"] = show;
    event["result"] = Json::Int64(record.result);
    winplat::TraceEvent("ui", event);
    return reinterpret_cast<HINSTANCE>(record.result);
}

HICON LoadIconA(HINSTANCE, const char* name) {
    // A real string name gives no icon; only an integer id packed into the pointer can serve as a
    // handle.
    if (name == nullptr || !IS_INTRESOURCE(name)) return nullptr;
    return reinterpret_cast<HICON>(reinterpret_cast<uintptr_t>(name));
}

}  // namespace win
