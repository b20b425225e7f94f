// Plays the temporary recording back. The program uses Qt's media player; tests hand in a fake.
#ifndef LUMETTO_SHELL_RECORD_PLAYER_H
#define LUMETTO_SHELL_RECORD_PLAYER_H

#include <QString>

#include <functional>
#include <memory>

class RecordPlayer {
public:
    enum class State { Stopped, Playing, Paused };
    // The media player's status numbers; the end of the media is 7.
    static constexpr int kEndOfMedia = 7;

    virtual ~RecordPlayer() = default;
    virtual State state() const = 0;
    // A local file; an empty path gives the player no media, so that it lets the file go.
    virtual void setFile(const QString& path) = 0;
    virtual void setVolume(int percent) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    // Called with every change of the media status.
    void setStatusHandler(std::function<void(int status)> handler) { statusHandler_ = std::move(handler); }

protected:
    void reportStatus(int status) {
        if (statusHandler_) statusHandler_(status);
    }

private:
    std::function<void(int)> statusHandler_;
};

using RecordPlayerFactory = std::function<std::unique_ptr<RecordPlayer>()>;

// A player over QMediaPlayer.
std::unique_ptr<RecordPlayer> makeMediaRecordPlayer();

#endif
