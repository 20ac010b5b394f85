// Provider links. A link with the user's stored name and password in it is
// a secret: any local user reads another's process arguments, so it never
// reaches a command line or a trace; the browser gets a page of the user's
// own folder (mode 0600) that forwards to it, removed at exit.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "CBaseMsgBox.h"
#include "CConductorDatabase.h"
#include "CMainDlg.h"
#include "NFileOpers.h"
#include "NZuvoWeb.h"
#include "SGuiAPInfo.h"
#include "platform/Paths.h"
#include "platform/PercentEncode.h"
#include "platform/Sync.h"
#include "platform/Text.h"
#include "platform/ui/ShellExecuteEx.h"
#include "zuvo/resources/LangIds.h"

namespace {

const WCHAR* const kLinkPage = u"ProviderLink.html";
constexpr int kConnected = 5;

// Whether a link may open now: with the internet or a local network, or
// on a connected premium spot (whose portal is the way out).
bool MayOpenLinks() {
    CConductorDatabase& db = CConductorDatabase::GetInstance();
    if (db.GetIsInternet() || db.IsLanConnected()) return true;
    CRefCountPtr<SGuiAPInfo> spot = db.GetConnectedAP();
    return spot && spot->m_premium && spot->m_connectionState == kConnected;
}

void ReplaceAll(std::u16string& text, const std::u16string& what, const std::u16string& with) {
    for (size_t at = text.find(what); at != std::u16string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

bool StartsWithHttps(const std::u16string& url) {
    static const std::u16string kHttps = u"https://";
    if (url.size() <= kHttps.size()) return false;
    for (size_t i = 0; i < kHttps.size(); ++i) {
        char16_t c = url[i];
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
        if (c != kHttps[i]) return false;
    }
    return true;
}

std::string HtmlAttribute(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c;
        }
    }
    return out;
}

// Writes the page anew (a fresh file of mode 0600 renamed over the old
// one); its Windows path, empty when the user's folder is refused.
std::u16string WriteForwardingPage(const std::u16string& link) {
    const WCHAR* path = NFileOpers::GetUserFullPath(kLinkPage);
    if (!path || !*path) return {};
    const std::u16string windows = path;
    std::string host;
    if (!zuvo::fs::ToHostPath(windows.c_str(), host)) return {};
    const std::string target = HtmlAttribute(zuvo::text::ToUtf8(link));
    const std::string page =
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n"
        "<meta name=\"referrer\" content=\"no-referrer\">\n"
        "<meta http-equiv=\"refresh\" content=\"0; url=" +
        target + "\">\n</head><body><a href=\"" + target + "\">Zuvo</a></body></html>\n";
    const std::string temporary = host + ".new";
    ::unlink(temporary.c_str());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return {};
    const bool written = ::write(fd, page.data(), page.size()) == static_cast<ssize_t>(page.size()) && ::fsync(fd) == 0;
    ::close(fd);
    if (!written || ::rename(temporary.c_str(), host.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return {};
    }
    return windows;
}

}  // namespace

void CMainDlg::OpenProviderLink(const WCHAR* url) {
    if (!MayOpenLinks()) {
        NMsgBox::ShowInfoMsg(IDS_286);
        return;
    }
    if (url && NZuvoWeb::ValidateURL(url)) NFileOpers::RunLink(url);
}

void CMainDlg::OpenProviderLink(const WCHAR* url, const std::string& user, const std::string& password) {
    if (!MayOpenLinks()) {
        NMsgBox::ShowInfoMsg(IDS_286);
        return;
    }
    // The credentials travel only over https.
    if (!url || !StartsWithHttps(url) || !NZuvoWeb::ValidateURL(url)) return;
    std::u16string link = url;
    std::u16string encodedUser = zuvo::fs::PercentEncode(user, {});
    std::u16string encodedPassword = zuvo::fs::PercentEncode(password, {});
    ReplaceAll(link, u"%USER%", encodedUser);
    ReplaceAll(link, u"%PASS%", encodedPassword);
    std::fill(encodedPassword.begin(), encodedPassword.end(), u'\0');
    const std::u16string page = WriteForwardingPage(link);
    std::fill(link.begin(), link.end(), u'\0');
    if (page.empty()) return;
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.lpVerb = u"open";
    info.lpFile = page.c_str();
    info.nShow = SW_SHOWNORMAL;
    ShellExecuteExW(&info);
}

void CMainDlg::RemoveProviderLinkPage() {
    const WCHAR* path = NFileOpers::GetUserFullPath(kLinkPage);
    std::string host;
    if (path && *path && zuvo::fs::ToHostPath(path, host)) ::unlink(host.c_str());
}
