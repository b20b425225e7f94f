/*
 * Builds the notices for files that could not be saved or read, in the user's language. The number
 * textColumn gives for the language picks the column in each table, so all of them must list the
 * languages in the same order. The functions only compose text: the caller has already tried the
 * save or the backup and passes in the path, and the reason or the backup's path.
 */
#include "base/save_notices.h"

#include "base/text_column.h"

namespace {

// English, French, Korean, Chinese; by SavedFile.
const char* const kWhat[][4] = {
    {"the settings", "les réglages", "설정", "设置"},
    {"the login", "la connexion", "로그인 정보", "登录信息"},
    {"the albums", "les albums", "앨범", "专辑"},
    {"the recent songs", "les morceaux récents", "최근 곡 목록", "最近播放的乐曲"},
    {"the recording", "l'enregistrement", "녹음", "录音"},
    {"the album picture", "l'image de l'album", "앨범 그림", "专辑图片"},
    {"the practice result", "le résultat de l'exercice", "연습 결과", "练习结果"},
};

// %1 what, %2 path, %3 reason.
const char* const kSaveFailed[4] = {
    "Couldn't save %1 to %2%3.",
    "Impossible d'enregistrer %1 dans %2%3.",
    "%1을(를) %2에 저장하지 못했습니다%3.",
    "无法将%1保存到 %2%3。",
};

// %1 path, %2 backup.
const char* const kDamagedKept[4] = {
    "The file %1 could not be read. It was kept as %2, and the defaults are used.",
    "Le fichier %1 est illisible. Il a été conservé sous %2 ; les valeurs par défaut sont utilisées.",
    "%1 파일을 읽을 수 없습니다. %2(으)로 보관하고 기본값을 사용합니다.",
    "无法读取文件 %1。已将其保存为 %2，并使用默认值。",
};

// %1 path.
const char* const kDamagedLeft[4] = {
    "The file %1 could not be read and could not be set aside. The defaults are used.",
    "Le fichier %1 est illisible et n'a pas pu être mis de côté. Les valeurs par défaut sont utilisées.",
    "%1 파일을 읽을 수 없고 따로 보관하지도 못했습니다. 기본값을 사용합니다.",
    "无法读取文件 %1，也无法另行保存。将使用默认值。",
};

// %1 path, %2 backup.
const char* const kAlbumsKept[4] = {
    "The album file %1 could not be read whole. A copy was kept as %2. The file and every album picture "
    "stay as they are until you change the albums.",
    "Le fichier d'albums %1 n'a pas pu être lu entièrement. Une copie a été conservée sous %2. Le fichier et "
    "toutes les images d'album restent tels quels jusqu'à ce que vous modifiiez les albums.",
    "앨범 파일 %1을(를) 모두 읽을 수 없습니다. 사본을 %2(으)로 보관했습니다. 앨범을 변경할 때까지 파일과 "
    "모든 앨범 사진은 그대로 유지됩니다.",
    "无法完整读取相册文件 %1。已将副本保存为 %2。在您更改相册之前，该文件和所有相册图片都保持不变。",
};

// %1 path.
const char* const kAlbumsLeft[4] = {
    "The album file %1 could not be read whole, and no copy of it could be made. The file and every album "
    "picture stay as they are until you change the albums.",
    "Le fichier d'albums %1 n'a pas pu être lu entièrement, et aucune copie n'a pu en être faite. Le fichier et "
    "toutes les images d'album restent tels quels jusqu'à ce que vous modifiiez les albums.",
    "앨범 파일 %1을(를) 모두 읽을 수 없고 사본도 만들지 못했습니다. 앨범을 변경할 때까지 파일과 모든 앨범 "
    "사진은 그대로 유지됩니다.",
    "无法完整读取相册文件 %1，也无法保存副本。在您更改相册之前，该文件和所有相册图片都保持不变。",
};

// Joined on after the placeholders of the main sentence are filled, so a placeholder written here
// would show as it stands.
const char* const kRecordAgain[4] = {
    "Free some space on the disk or make the folder writable, then record again.",
    "Libérez de la place sur le disque ou rendez le dossier accessible en écriture, puis enregistrez à nouveau.",
    "디스크 공간을 확보하거나 폴더에 쓰기 권한을 준 다음 다시 녹음하세요.",
    "请释放磁盘空间或使该文件夹可写，然后重新录音。",
};

const char* const kTitle[4] = {"Not saved", "Non enregistré", "저장하지 못함", "未保存"};

}  // namespace

// The value of file is used unchecked as the row of kWhat, so the rows must follow the order of
// SavedFile, and a new enumerator needs its row at the same position.
QString saveFailedText(SavedFile file, const QString& path, const QString& reason, int language) {
    const int c = textColumn(language);
    // The space and brackets belong to the reason, because the templates put %3 right before the
    // full stop. "disk full" gives "Couldn't save the albums to /a/b (disk full)."; an empty
    // reason gives "Couldn't save the albums to /a/b."
    const QString why = reason.isEmpty() ? QString() : QStringLiteral(" (") + reason + QStringLiteral(")");
    // One arg call fills the three places together, so a path that itself contains "%3" is not
    // taken for a placeholder, as it would be with chained calls.
    return QString::fromUtf8(kSaveFailed[c])
        .arg(QString::fromUtf8(kWhat[static_cast<int>(file)][c]), path, why);
}

QString recordingFailedText(const QString& path, const QString& reason, int language) {
    return saveFailedText(SavedFile::Recording, path, reason, language) + QLatin1Char(' ') +
           QString::fromUtf8(kRecordAgain[textColumn(language)]);
}

QString damagedFileText(const QString& path, const QString& backup, int language) {
    const int c = textColumn(language);
    // An empty backup means that nothing could be set aside, which is how keepDamagedFile reports
    // failure. That template has no %2, so it takes the path alone.
    if (backup.isEmpty()) return QString::fromUtf8(kDamagedLeft[c]).arg(path);
    return QString::fromUtf8(kDamagedKept[c]).arg(path, backup);
}

// The text promises that the file and the pictures stay untouched until the user changes the
// albums, so it fits only where the caller keeps to that. damagedFileText speaks of defaults being
// used instead.
QString damagedAlbumsText(const QString& path, const QString& backup, int language) {
    const int c = textColumn(language);
    if (backup.isEmpty()) return QString::fromUtf8(kAlbumsLeft[c]).arg(path);
    return QString::fromUtf8(kAlbumsKept[c]).arg(path, backup);
}

QString saveFailedTitle(int language) { return QString::fromUtf8(kTitle[textColumn(language)]); }
