// One library song as the web service describes it: seven texts, held and passed by value.
#ifndef LUMETTO_LIBRARY_SONG_ITEM_H
#define LUMETTO_LIBRARY_SONG_ITEM_H

#include <QJsonObject>
#include <QString>

#include <optional>
#include <utility>

class SongItem {
public:
    SongItem() = default;
    SongItem(QString fnum1, QString fnum2, QString ffile1, QString ftit1, QString ftit2, QString fsbj1,
             QString fsbj2)
        : fnum1_(std::move(fnum1)),
          fnum2_(std::move(fnum2)),
          ffile1_(std::move(ffile1)),
          ftit1_(std::move(ftit1)),
          ftit2_(std::move(ftit2)),
          fsbj1_(std::move(fsbj1)),
          fsbj2_(std::move(fsbj2)) {}

    QString getFnum1() const { return fnum1_; }   // song number, for example "2200"
    QString getFnum2() const { return fnum2_; }
    QString getFfile1() const { return ffile1_; }  // MIDI file name
    QString getFtit1() const { return ftit1_; }    // title
    QString getFtit2() const { return ftit2_; }    // composer or artist
    QString getFsbj1() const { return fsbj1_; }    // level text
    QString getFsbj2() const { return fsbj2_; }

    void setFnum1(const QString& value) { fnum1_ = value; }
    void setFnum2(const QString& value) { fnum2_ = value; }
    void setFfile1(const QString& value) { ffile1_ = value; }
    void setFtit1(const QString& value) { ftit1_ = value; }
    void setFtit2(const QString& value) { ftit2_ = value; }
    void setFsbj1(const QString& value) { fsbj1_ = value; }
    void setFsbj2(const QString& value) { fsbj2_ = value; }

    bool operator==(const SongItem& other) const {
        return fnum1_ == other.fnum1_ && fnum2_ == other.fnum2_ && ffile1_ == other.ffile1_ &&
               ftit1_ == other.ftit1_ && ftit2_ == other.ftit2_ && fsbj1_ == other.fsbj1_ && fsbj2_ == other.fsbj2_;
    }
    bool operator!=(const SongItem& other) const { return !(*this == other); }

    // The song object of the list files: the seven keys, each a string, nothing else.
    QJsonObject toJson() const;
    // Each of the seven keys read as a string (missing or not a string: empty).
    static SongItem fromJsonFields(const QJsonObject& object);
    // As fromJsonFields; none when "fnum1" reads empty.
    static std::optional<SongItem> fromJson(const QJsonObject& object);

private:
    QString fnum1_, fnum2_, ffile1_, ftit1_, ftit2_, fsbj1_, fsbj2_;
};

#endif
