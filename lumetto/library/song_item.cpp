/*
 * Converts a song to and from the seven-key JSON object of the list files. Reading goes through
 * fromJsonFields, which accepts any object, and fromJson then refuses a song whose number came out
 * empty.
 */
#include "library/song_item.h"

#include <QJsonValue>

namespace {
QString stringMember(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    // A JSON number is not converted: an "fnum1" of 2200 without quotes reads as empty, so
    // fromJson gives no song for it.
    return value.isString() ? value.toString() : QString();
}
}  // namespace

QJsonObject SongItem::toJson() const {
    return QJsonObject{{"fnum1", fnum1_}, {"fnum2", fnum2_}, {"ffile1", ffile1_}, {"ftit1", ftit1_},
                       {"ftit2", ftit2_}, {"fsbj1", fsbj1_}, {"fsbj2", fsbj2_}};
}

SongItem SongItem::fromJsonFields(const QJsonObject& object) {
    return SongItem(stringMember(object, "fnum1"), stringMember(object, "fnum2"), stringMember(object, "ffile1"),
                    stringMember(object, "ftit1"), stringMember(object, "ftit2"), stringMember(object, "fsbj1"),
                    stringMember(object, "fsbj2"));
}

std::optional<SongItem> SongItem::fromJson(const QJsonObject& object) {
    SongItem song = fromJsonFields(object);
    if (song.fnum1_.isEmpty()) return std::nullopt;
    return song;
}
