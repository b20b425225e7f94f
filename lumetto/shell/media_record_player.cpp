// The recording player over QMediaPlayer (GStreamer on Linux).
#include <QMediaPlayer>
#include <QUrl>

#include "shell/record_player.h"

namespace {

class MediaRecordPlayer : public RecordPlayer {
public:
    MediaRecordPlayer() {
        // The status goes out as its plain enum number, so EndOfMedia arrives as 7 in Qt 5.
        QObject::connect(&player_, &QMediaPlayer::mediaStatusChanged,
                         [this](QMediaPlayer::MediaStatus status) { reportStatus(static_cast<int>(status)); });
    }
    // This runs before player_ is destroyed, so a status change during its teardown can't call
    // reportStatus on a half-destroyed object.
    ~MediaRecordPlayer() override { QObject::disconnect(&player_, nullptr, nullptr, nullptr); }

    State state() const override {
        switch (player_.state()) {
            case QMediaPlayer::PlayingState: return State::Playing;
            case QMediaPlayer::PausedState: return State::Paused;
            default: return State::Stopped;
        }
    }
    void setFile(const QString& path) override {
        // An empty path sets null media, which drops the loaded file; fromLocalFile keeps
        // characters such as # or % part of the name.
        player_.setMedia(path.isEmpty() ? QMediaContent() : QMediaContent(QUrl::fromLocalFile(path)));
    }
    void setVolume(int percent) override { player_.setVolume(percent); }
    void play() override { player_.play(); }
    void pause() override { player_.pause(); }

private:
    QMediaPlayer player_;
};

}  // namespace

std::unique_ptr<RecordPlayer> makeMediaRecordPlayer() { return std::make_unique<MediaRecordPlayer>(); }
