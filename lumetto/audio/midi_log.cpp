/*
 * Formats sent MIDI messages as text lines and gathers them in one buffer that is written to a
 * file in blocks. The log functions test the logging flag first, so while it is off no line is
 * built and no lock is taken. Lines are kept only when the flag is on and a file is open, and
 * these are two separate calls.
 */
#include "audio/midi_log.h"

#include <QDir>
#include <QFile>

#include <atomic>
#include <memory>
#include <mutex>

#include "audio/midi_names.h"

namespace {

constexpr int kFlushAbove = 10000;

// Appending, flushing and counting happen under one lock: the GUI thread and the MIDI input
// threads log into the same buffer.
class MidiLog {
public:
    bool open(const QString& appFolder) {
        std::lock_guard<std::mutex> lock(mutex_);
        // Reopening ends the earlier log with its own totals, so the new one starts from zero
        // counts and an empty buffer. If the open below fails, file_ stays null and append drops
        // its lines.
        closeLocked();
        const QString folder = appFolder + "/log";
        QDir().mkpath(folder);
        auto file = std::make_unique<QFile>(folder + "/out.txt");
        if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) return false;
        file_ = std::move(file);
        return true;
    }

    void close() {
        std::lock_guard<std::mutex> lock(mutex_);
        closeLocked();
    }

    // count: +1 a note-on, -1 a note-off, 0 neither.
    void append(const QString& line, int count) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (file_ == nullptr) return;
        buffer_ += line;
        // The size counts characters, not bytes: 10000 are still held back, 10001 are written.
        if (buffer_.size() > kFlushAbove) flushLocked();
        if (count > 0) ++noteOnCount_;
        if (count < 0) ++noteOffCount_;
    }

private:
    // The caller holds mutex_ and has checked that file_ is not null; the mutex is not recursive,
    // so locking here again would hang.
    void flushLocked() {
        file_->write(buffer_.toUtf8());
        file_->flush();
        buffer_.clear();
    }

    void closeLocked() {
        if (file_ == nullptr) return;
        buffer_ += QStringLiteral("Note On Count%1\nNote Off Count%2").arg(noteOnCount_).arg(noteOffCount_);
        flushLocked();
        file_.reset();
        noteOnCount_ = 0;
        noteOffCount_ = 0;
    }

    std::mutex mutex_;
    std::unique_ptr<QFile> file_;
    QString buffer_;
    int noteOnCount_ = 0;
    int noteOffCount_ = 0;
};

MidiLog& theLog() {
    static MidiLog log;
    return log;
}

// Atomic because the log functions read it without taking the log's lock.
std::atomic<bool> logging{false};

}  // namespace

bool openMidiLog(const QString& appFolder) { return theLog().open(appFolder); }

void closeMidiLog() { theLog().close(); }

void setMidiLogging(bool on) { logging = on; }

bool midiLogging() { return logging; }

void logNoteOn(int note, int velocity) {
    if (logging) theLog().append(QStringLiteral("Note on: %1, %2\n").arg(note).arg(velocity), 1);
}

void logNoteOff(int note, int velocity) {
    if (logging) theLog().append(QStringLiteral("Note off: %1, %2\n").arg(note).arg(velocity), -1);
}

void logShortMessage(int status, int data1, int data2) {
    if (!logging) return;
    QString line = QString::fromLatin1(messageKindName(status)) + QStringLiteral(": %1, %2").arg(data1).arg(data2);
    // Kind 3 is a control change, where data1 is the controller number: 0xB0, 7, 100 gives
    // "Control Change: 7, 100, Channel Volume (formerly Main Volume)".
    if (messageKind(status) == 3) line += QStringLiteral(", ") + QString::fromLatin1(controllerName(data1));
    theLog().append(line + '\n', 0);
}
