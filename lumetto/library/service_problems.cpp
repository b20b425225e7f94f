/*
 * Turns a failed web request into a sentence for the user in one of four languages. The language
 * picks a column, the kind of problem picks a table of sentences, and requestName puts a readable
 * name for the request in place of "%1". All the tables keep the same column order: English,
 * French, Korean, Chinese. A new sentence or request name therefore needs its four texts in that
 * order.
 */
#include "library/service_problems.h"

#include <QUrl>

#include <algorithm>

#include "base/text_column.h"

namespace {

// One row of the table that maps an address to a request's name. Rows are tried from the top, so
// those that also ask for a query text must stand before the row for the same page without one:
// "midi.jsp" with "pt=11115" is the song search, and with neither search text it falls through to
// the song list.
struct RequestName {
    const char* page;
    const char* query;  // a part the query must hold as well; null: any query
    const char* names[4];  // English, French, Korean, Chinese
};

// The first row that fits names the request.
const RequestName kRequests[] = {
    {"midi.jsp", "pt=11115", {"the song search", "la recherche de morceaux", "곡 검색", "曲目搜索"}},
    {"midi.jsp", "ksearch1=", {"the song search", "la recherche de morceaux", "곡 검색", "曲目搜索"}},
    {"version.jsp", nullptr, {"the update check", "la recherche de mise à jour", "업데이트 확인", "更新检查"}},
    {"category.jsp", nullptr, {"the song categories", "les catégories de morceaux", "곡 분류", "曲目分类"}},
    {"midi.jsp", nullptr, {"the song list", "la liste des morceaux", "곡 목록", "曲目列表"}},
    {"midi_file.jsp", nullptr, {"the song file", "le fichier du morceau", "곡 파일", "曲目文件"}},
    {"member.jsp", nullptr, {"the account request", "la demande de compte", "계정 요청", "账户请求"}},
    {"about.jsp", nullptr, {"the About page", "la page À propos", "정보 페이지", "关于页面"}},
    {"intro.jsp", nullptr, {"the intro pictures", "les images d'accueil", "소개 그림", "介绍图片"}},
    {"_list_xml.jsp", nullptr, {"the sound library's file list", "la liste des fichiers de la bibliothèque de sons",
                                "사운드 라이브러리 파일 목록", "音色库文件列表"}},
    {"_version.jsp", nullptr, {"the sound library's version", "la version de la bibliothèque de sons",
                               "사운드 라이브러리 버전", "音色库版本"}},
};

// Used when no row fits, so that a sentence still has something to put for "%1".
const char* const kOther[4] = {"a web-service request", "une demande au service web", "웹 서비스 요청", "网络服务请求"};

// "%1": the request.
const char* const kTooLarge[4] = {
    "The web service sent more than expected for %1; the reply was dropped and the request failed.",
    "Le service web a envoyé plus que prévu pour %1 ; la réponse a été ignorée et la demande a échoué.",
    "웹 서비스가 %1에 대해 예상보다 많은 데이터를 보냈습니다. 응답을 버리고 요청을 중단했습니다.",
    "网络服务为%1发送的数据超出预期；已丢弃该回复，请求失败。"};
// For a reply that arrived but could not be parsed, such as one nested too deeply in
// readServiceReply.
const char* const kUnreadable[4] = {
    "The web service's reply for %1 could not be read; the request failed.",
    "La réponse du service web pour %1 est illisible ; la demande a échoué.",
    "%1에 대한 웹 서비스 응답을 읽을 수 없어 요청이 실패했습니다.",
    "无法读取网络服务对%1的回复；请求失败。"};
const char* const kTimedOut[4] = {
    "The web service did not answer %1 in time; the request was stopped. Check the network connection and "
    "try again.",
    "Le service web n'a pas répondu à temps pour %1 ; la demande a été arrêtée. Vérifiez la connexion réseau "
    "et réessayez.",
    "웹 서비스가 %1에 제때 응답하지 않아 요청을 중단했습니다. 네트워크 연결을 확인한 뒤 다시 시도하십시오.",
    "网络服务未能及时响应%1，请求已停止。请检查网络连接后重试。"};
// "%2": the HTTP status.
const char* const kHttpError[4] = {
    "The web service answered %1 with an error (HTTP %2); the request failed. Try again later.",
    "Le service web a répondu à %1 par une erreur (HTTP %2) ; la demande a échoué. Réessayez plus tard.",
    "웹 서비스가 %1에 오류(HTTP %2)로 응답하여 요청이 실패했습니다. 나중에 다시 시도하십시오.",
    "网络服务对%1返回错误（HTTP %2），请求失败。请稍后重试。"};
// For an error that came without an HTTP status, so there is no "%2" to fill.
const char* const kNoAnswer[4] = {
    "The web service could not be reached for %1; the request failed. Check the network connection.",
    "Le service web est injoignable pour %1 ; la demande a échoué. Vérifiez la connexion réseau.",
    "%1을(를) 위해 웹 서비스에 연결할 수 없어 요청이 실패했습니다. 네트워크 연결을 확인하십시오.",
    "无法连接网络服务以完成%1，请求失败。请检查网络连接。"};

// By the redirect's refusal (see redirect_rule.h): too many, down to http, off the web.
const char* const kRedirect[3][4] = {
    {"The web service sent %1 through more than 20 redirects; the request failed.",
     "Le service web a fait passer %1 par plus de 20 redirections ; la demande a échoué.",
     "웹 서비스가 %1을(를) 20번 넘게 다른 주소로 넘겨 요청이 실패했습니다.",
     "网络服务将%1重定向超过 20 次，请求失败。"},
    {"The web service sent %1 from a secure (https) address to an insecure (http) one, which is not followed; "
     "the request failed.",
     "Le service web a redirigé %1 d'une adresse sécurisée (https) vers une adresse non sécurisée (http), ce "
     "qui n'est pas suivi ; la demande a échoué.",
     "웹 서비스가 %1을(를) 보안 주소(https)에서 보안되지 않은 주소(http)로 넘겼습니다. 이런 이동은 따르지 않으므로 "
     "요청이 실패했습니다.",
     "网络服务将%1从安全地址（https）重定向到不安全地址（http），该重定向不予跟随；请求失败。"},
    {"The web service sent %1 to an address that is not on the web, which is not followed; the request failed.",
     "Le service web a redirigé %1 vers une adresse hors du web, ce qui n'est pas suivi ; la demande a échoué.",
     "웹 서비스가 %1을(를) 웹이 아닌 주소로 넘겼습니다. 이런 이동은 따르지 않으므로 요청이 실패했습니다.",
     "网络服务将%1重定向到非网络地址，该重定向不予跟随；请求失败。"}};

// `col` indexes the four names directly and must be 0 to 3.
QString requestName(const QString& url, int col) {
    const QUrl parsed(url, QUrl::TolerantMode);
    const QString path = parsed.path();
    // Kept percent-encoded, so the query texts in the table are compared with the encoded form.
    const QString query = parsed.query(QUrl::FullyEncoded);
    for (const RequestName& request : kRequests) {
        // The slash makes the page match as a whole file name: "/x/midi.jsp" fits "midi.jsp",
        // while "/x/oldmidi.jsp" does not.
        if (!path.endsWith(QLatin1Char('/') + QLatin1String(request.page))) continue;
        if (request.query != nullptr && !query.contains(QLatin1String(request.query))) continue;
        // The names are read as UTF-8, so this source has to be saved and compiled as UTF-8 for
        // the accented, Korean and Chinese texts to come out right.
        return QString::fromUtf8(request.names[col]);
    }
    return QString::fromUtf8(kOther[col]);
}

}  // namespace

// What `status` means depends on the problem: for Error it is the HTTP status, for Redirect the
// number of the refusal, and the other kinds do not use it.
QString serviceProblemText(DownloadFile::Problem problem, const QString& url, int language, int status) {
    const int col = textColumn(language);
    switch (problem) {
        case DownloadFile::Problem::TooLarge: return QString::fromUtf8(kTooLarge[col]).arg(requestName(url, col));
        case DownloadFile::Problem::Unreadable: return QString::fromUtf8(kUnreadable[col]).arg(requestName(url, col));
        case DownloadFile::Problem::TimedOut: return QString::fromUtf8(kTimedOut[col]).arg(requestName(url, col));
        case DownloadFile::Problem::Error:
            // No real HTTP status is 0 or below, so such a value is told as a service that could
            // not be reached; 503, for one, is shown in the HTTP sentence.
            if (status <= 0) return QString::fromUtf8(kNoAnswer[col]).arg(requestName(url, col));
            return QString::fromUtf8(kHttpError[col]).arg(requestName(url, col), QString::number(status));
        case DownloadFile::Problem::Redirect: {
            // RedirectStep::Refusal counts TooMany, DownToHttp and NotWeb as 1, 2 and 3, which
            // become rows 0, 1 and 2; the order of the enum and of kRedirect must stay the same.
            // The clamp keeps the index inside the table: 0 gives the first row and 7 the last.
            // The first row spells out 20 in its texts, so a change of kMaxRedirects has to be
            // made there too.
            const int refusal = std::clamp(status, 1, 3) - 1;
            return QString::fromUtf8(kRedirect[refusal][col]).arg(requestName(url, col));
        }
        // A kind without a sentence here gives an empty string.
        default: return QString();
    }
}
