// Holds at most one open C runtime file.
#ifndef NOTARIX_MIDI_FILE_HOLDER_H
#define NOTARIX_MIDI_FILE_HOLDER_H

#include <cstdio>

class FileHolder {
public:
    FileHolder() = default;
    ~FileHolder() { Close(); }
    FileHolder(const FileHolder&) = delete;
    FileHolder& operator=(const FileHolder&) = delete;

    void Close();
    FILE* File() const { return file_; }

private:
    friend bool OpenUtf8Path(FileHolder* holder, const char* path);
    FILE* file_ = nullptr;
};

// Closes what the holder had open, then opens the UTF-8 path for reading in text mode.
// True when a file is open.
bool OpenUtf8Path(FileHolder* holder, const char* path);

#endif
