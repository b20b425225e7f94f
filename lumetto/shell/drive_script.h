// `lumetto --drive FILE`: one JSON command a line, one compact JSON answer a line on standard
// output. {"call": NAME, "args": [...]} invokes a manager operation, {"get": "ITEM.PROPERTY"}
// reads an item's property, {"wait": MS} runs the event loop, {"grab": PATH} saves the window
// as PNG, {"sq": true} gives the sound engine's calls since the last "sq", {"quit": CODE} ends.
// {"midi": [status, d1, d2]} feeds MIDI input from another thread, {"listSong": {"fnum1",
// "ftit1", "ftit2", "file"}} opens a list song whose download copies "file" (result 1 or 0),
// {"state": true} reports the song and transport state, the recording, the history rows, the
// keyboard's lit melody keys, the shown staves, the bars on the score's first line
// ("barsPerLine") and its staff line space ("stavesSpace").
// {"model": NAME} gives the rows of a context-property model, each an object keyed by role
// name. {"http": OP, ...} runs a request on a client of its own: "getSync" (url, ms) gives
// {"rc","body"}, "downloadFileAsync" (url, path, ms) its int, "downloadFile" (url, dir, max:
// bytes, 256 MB at most and by default) {"finished","max","tooLarge"} once the transfer has
// ended; one that brings more than max bytes is stopped and its file removed.
// as PNG, {"sq": true} gives the sound engine's calls since the last "sq", {"quit": CODE} ends,
// {"advance": MS} moves the sound engine's test clock and handles its reports on the way.
// {"soundDownload": "start"|"stop"|"state"} runs the sound library download and gives
// {"downloading","pending","events"}: every report since the first such line, [text, value,
// max] or "completed"; the reports still reach the manager.
// {"grab": PATH, "item": ITEM} saves only that item's rectangle of the window ("piano" is the
// keyboard, "staffCanvas" the score).
// {"drag": ITEM, "points": [[x, y], ...]} drags the left mouse button over the item through the
// points (item coordinates): pressed at the first, released at the last; "stepMs" puts the
// events that many milliseconds apart (a flick of a scrolling page needs it).
// {"watch": "ITEM.PROPERTY"} counts the property's changes from then on, {"changes":
// "ITEM.PROPERTY"} gives the count.
// {"key": NAME} presses and lets go one key ("Space", "Escape") to whichever item holds the keys
// and names that item ("holder").
// {"reach": true} lists the visible controls and texts that no scrolling shows whole (see
// drive_reach.h). {"window": true} gives the window's "geometry" and "frame" (with the window
// manager's frame), its screen's "available" geometry, each [x, y, width, height], and its
// "minimum" size [width, height].
#ifndef LUMETTO_SHELL_DRIVE_SCRIPT_H
#define LUMETTO_SHELL_DRIVE_SCRIPT_H

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <memory>

#include "base/drive_events.h"

class DownloadFile;
class DriveDownloadListener;
class PProgressBar;
class QFile;
class QQuickWindow;
class QSocketNotifier;

class PropertyWatch;

class DriveScript : public QObject {  // answers one JSON line per command line
    Q_OBJECT
public:
    // The most bytes a scripted downloadFile brings.
    static constexpr qint64 kDriveTransferLimit = qint64(256) << 20;

    using ItemLookup = std::function<QObject*(const QString& name)>;  // "main", "playButton", objectName
    DriveScript(QObject* target /*PstMgr*/, ItemLookup items, QQuickWindow* window, QObject* parent = nullptr);
    ~DriveScript() override;

    bool open(const QString& path);  // "-" = standard input; false with a message on stderr
    void start();                    // queued: reads and answers lines through the event loop

signals:
    void finished(int exitCode);  // {"quit": CODE} or end of input (0)

private:
    enum class Read { Line, More, End };

    void step();
    void scheduleStep();
    Read nextLine(QByteArray* line);
    void readStandardInput();
    void handle(const QByteArray& line);
    QJsonObject call(const QJsonObject& command);
    QJsonObject get(const QString& path);
    QJsonObject watch(const QString& name, const QString& path);
    QJsonObject grab(const QString& path, const QString& itemName);
    QJsonObject soundCalls();
    QJsonObject windowPlace() const;
    // "midi", "listSong" and "state"
    QJsonObject songCommand(const QString& name, const QJsonValue& value);
    // song library and web service
    QJsonObject modelRows(const QString& name);
    void http(const QJsonObject& command);
    QJsonObject advance(const QJsonValue& value);
    // song library: categories, search and albums; {"set":"ITEM.PROPERTY","value":V}
    QJsonObject set(const QString& path, const QJsonValue& value);
    void finish(int code);
    // sound library download: "start", "stop" or "state"
    QJsonObject soundDownload(const QJsonValue& value);

    QObject* target_;
    ItemLookup items_;
    QPointer<QQuickWindow> window_;
    std::unique_ptr<QFile> file_;
    std::map<QString, std::unique_ptr<PropertyWatch>> watches_;
    QSocketNotifier* notifier_ = nullptr;
    QByteArray pending_;
    bool inputEnded_ = false;
    bool skippingLongLine_ = false;
    bool stepQueued_ = false;
    bool waiting_ = false;
    bool busy_ = false;
    bool done_ = false;
    int soundCallsSeen_ = 0;
    // song library and web service
    std::unique_ptr<DownloadFile> http_;
    std::unique_ptr<PProgressBar> httpProgress_;
    // sound library download
    std::unique_ptr<DriveDownloadListener> downloadListener_;
};

#endif
