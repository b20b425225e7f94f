// MIDI layer: holds at most one open C runtime file.
#include "midi/file_holder.h"

#include <string>

#include "midi/text_encoding.h"
#include "platform/core/file_path.h"

// Opening closes the earlier file first, so a null path or a failed open leaves the holder empty,
// and closing twice does no harm.
void FileHolder::Close() {
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
}

bool OpenUtf8Path(FileHolder* holder, const char* path) {
    if (holder == nullptr) return false;
    holder->Close();
    if (path == nullptr) return false;
    std::u16string wide = Utf8ToUtf16String(path);
    holder->file_ = platform::OpenFileUtf16(wide.c_str(), "r");
    return holder->file_ != nullptr;
}
