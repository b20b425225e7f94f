// The "probe" object of lmqml scripts: collects output, ends the run, and drives the score
// view as the shell will (open a song, follow the time, section repeat, count-in, grabs).
#ifndef TOOLS_LMQML_PROBE_H
#define TOOLS_LMQML_PROBE_H

#include <QJSValue>
#include <QJsonObject>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

class PstMgr;

class Probe : public QObject {
    Q_OBJECT
public:
    Probe(PstMgr* mgr, QStringList args, QObject* parent = nullptr);

    // The collected output as one JSON object.
    QByteArray json() const;

    Q_INVOKABLE void out(const QString& key, const QJSValue& value);
    Q_INVOKABLE void done(int code);
    // The value after --name on the command line, or "".
    Q_INVOKABLE QString arg(const QString& name) const;
    Q_INVOKABLE bool openSong(const QString& path, const QString& title = QString());
    Q_INVOKABLE bool timeUpdate(int ms);
    Q_INVOKABLE QVariantMap view() const;
    Q_INVOKABLE void section(int first, int last, int firstBeat, int lastBeat);
    Q_INVOKABLE void countIn(int beatsLeft);
    Q_INVOKABLE bool grab(const QString& path) const;
    Q_INVOKABLE bool grabWindow(const QString& path) const;

    // keyboard, MIDI input and printing
    Q_INVOKABLE bool virtualMidi(const QString& name);
    // Sends on a virtual device and lets the keyboard take what arrived; the handles reached.
    Q_INVOKABLE int sendMidi(const QString& name, int status, int d1, int d2);
    Q_INVOKABLE bool unplugMidi(const QString& name);
    Q_INVOKABLE QVariantList litKeys() const;
    Q_INVOKABLE bool grabKeyboard(const QString& path) const;
    Q_INVOKABLE QStringList opened() const { return opened_; }
    void recordOpened(const QString& path) { opened_.append(path); }

    // sound engine: transport, message boxes, the engine's log
    Q_INVOKABLE void play();
    Q_INVOKABLE void pause();
    Q_INVOKABLE void seek(int ms);
    // Null back end: renders ms in 10 ms steps and delivers the engine's messages; the RMS.
    Q_INVOKABLE double advance(int ms);
    // Null back end: what advance renders also goes to this WAV file ("" closes it).
    Q_INVOKABLE bool wav(const QString& path);
    Q_INVOKABLE QVariantList boxes() const;
    Q_INVOKABLE QVariant sqLog() const;
    // Records a message box instead of showing it.
    static void recordBox(const QString& title, const QString& text);
    // Sends the manager's playback steps to this probe.
    void attachPlayback();

signals:
    void timeUpdated(int ms);

private:
    void repaintItem();

    PstMgr* mgr_;
    QStringList args_;
    QJsonObject output_;
    QStringList opened_;
};

#endif
