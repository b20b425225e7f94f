#include "library/service_problems.h"

#include <QUrl>

#include "base/text_column.h"

namespace {

struct RequestName {
    const char* page;
    const char* names[4];  // English, French, Korean, Chinese
};

const RequestName kRequests[] = {
    {"version.jsp", {"the update check", "la recherche de mise à jour", "업데이트 확인", "更新检查"}},
    {"category.jsp", {"the song categories", "les catégories de morceaux", "곡 분류", "曲目分类"}},
    {"midi.jsp", {"the song list", "la liste des morceaux", "곡 목록", "曲目列表"}},
    {"midi_file.jsp", {"the song file", "le fichier du morceau", "곡 파일", "曲目文件"}},
    {"member.jsp", {"the account request", "la demande de compte", "계정 요청", "账户请求"}},
    {"about.jsp", {"the About page", "la page À propos", "정보 페이지", "关于页面"}},
    {"intro.jsp", {"the intro pictures", "les images d'accueil", "소개 그림", "介绍图片"}},
    {"_list_xml.jsp", {"the sound library's file list", "la liste des fichiers de la bibliothèque de sons",
                       "사운드 라이브러리 파일 목록", "音色库文件列表"}},
};

const char* const kOther[4] = {"a web-service request", "une demande au service web", "웹 서비스 요청", "网络服务请求"};

// "%1": the request.
const char* const kTooLarge[4] = {
    "The web service sent more than expected for %1; the reply was dropped and the request failed.",
    "Le service web a envoyé plus que prévu pour %1 ; la réponse a été ignorée et la demande a échoué.",
    "웹 서비스가 %1에 대해 예상보다 많은 데이터를 보냈습니다. 응답을 버리고 요청을 중단했습니다.",
    "网络服务为%1发送的数据超出预期；已丢弃该回复，请求失败。"};
const char* const kUnreadable[4] = {
    "The web service's reply for %1 could not be read; the request failed.",
    "La réponse du service web pour %1 est illisible ; la demande a échoué.",
    "%1에 대한 웹 서비스 응답을 읽을 수 없어 요청이 실패했습니다.",
    "无法读取网络服务对%1的回复；请求失败。"};

QString requestName(const QString& url, int col) {
    const QString path = QUrl(url, QUrl::TolerantMode).path();
    for (const RequestName& request : kRequests)
        if (path.endsWith(QLatin1Char('/') + QLatin1String(request.page))) return QString::fromUtf8(request.names[col]);
    return QString::fromUtf8(kOther[col]);
}

}  // namespace

QString serviceProblemText(DownloadFile::Problem problem, const QString& url, int language) {
    const int col = textColumn(language);
    switch (problem) {
        case DownloadFile::Problem::TooLarge: return QString::fromUtf8(kTooLarge[col]).arg(requestName(url, col));
        case DownloadFile::Problem::Unreadable: return QString::fromUtf8(kUnreadable[col]).arg(requestName(url, col));
        default: return QString();
    }
}
