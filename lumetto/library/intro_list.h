// The intro screen's carousel: the pictures the web service lists, each with its own time in
// the centre and its link, and one line of text with its colour and time. The carousel's step
// count is the caller's (it is kept in the settings file).
#ifndef LUMETTO_LIBRARY_INTRO_LIST_H
#define LUMETTO_LIBRARY_INTRO_LIST_H

#include <QColor>
#include <QList>
#include <QString>

class DownloadFile;

struct IntroImage {
    QString file;
    QString link;    // web address without scheme; may be empty
    QString number;  // the key the picture is served under
    int seconds = 0;
};

class IntroList {
public:
    static constexpr int kTimeoutMs = 1000;
    // The record number of the text line's row.
    static constexpr int kTextRecord = 6;

    IntroList(DownloadFile* client, QString serviceRoot, QString picturePrefix);

    // Appends the listed pictures (a second load adds them again); a reply without rows
    // changes nothing.
    void load();

    // -1 until a load returned rows; 0 when they held only the text line.
    int count() const { return count_; }
    const QList<IntroImage>& images() const { return images_; }

    // Picture addresses of the slots for a carousel step; empty without pictures.
    QString leftImage(int step) const;
    QString centerImage(int step) const;
    QString rightImage(int step) const;
    QString centerWebSite(int step) const;
    // The centre picture's time in ms; -1 without pictures.
    int centerVisibleTime(int step) const;
    QString imagePath(const QString& number) const { return picturePrefix_ + number; }

    QString text() const { return text_; }
    QColor textColor() const { return textColor_; }
    int textTime() const { return textTime_; }

private:
    // The picture at offset -1, 0 or +1 from the step; null without pictures.
    const IntroImage* slot(int step, int offset) const;

    DownloadFile* client_;
    QString serviceRoot_;
    QString picturePrefix_;
    int count_ = -1;
    QList<IntroImage> images_;
    QString text_;
    QColor textColor_ = QColor("white");
    int textTime_ = 0;
};

#endif
