// The host of one browser control: a web view in a plug (or an offscreen
// window), the control's commands read from its socket, and the view's
// doings sent back as events (platform/ui/web/WebHostProtocol.h).
#pragma once

#include <webkit2/webkit2.h>

#include <cstdint>
#include <map>
#include <set>
#include <optional>
#include <string>

#include "platform/ui/web/WebHostProtocol.h"

class WebHost {
public:
    // fd: the socket; dataFolder: where cookies and cache persist (empty:
    // nothing kept); offscreen: no plug, snapshots sent instead.
    WebHost(int fd, const std::string& dataFolder, bool offscreen);
    ~WebHost();
    // Runs until the control quits or goes away.
    void Run();

private:
    static gboolean OnSocket(gint fd, GIOCondition condition, gpointer self);
    static gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer self);
    static void OnLoadChanged(WebKitWebView*, WebKitLoadEvent, gpointer self);
    static gboolean OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError*, gpointer self);
    static gboolean OnContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer);
    static gboolean OnScriptDialog(WebKitWebView*, WebKitScriptDialog*, gpointer self);
    static void OnTitle(GObject*, GParamSpec*, gpointer self);
    static void OnScriptResult(GObject* view, GAsyncResult* result, gpointer request);
    static void OnSnapshot(GObject* view, GAsyncResult* result, gpointer request);
    static void OnResized(GtkWidget*, GdkRectangle*, gpointer self);

    // Whether the shown document itself started the navigation (or the
    // control did, with Navigate): only those are told as the page's own.
    bool StartedByThePage(WebKitNavigationAction* action, const std::string& url);

    void Handle(const std::string& payload);
    void Send(zuvo::webhost::RecordWriter& record);
    // With `page`, the local page's bytes the control read, shown as `url`.
    void Navigate(const std::string& url, uint32_t flags, const std::string& headers,
                  const std::optional<std::string>& page);
    void Answer(uint32_t id, bool cancel);
    void Place(int x, int y, int width, int height, bool visible);
    void Click(int x, int y, int button);
    void RequestSnapshot();
    void Quit();

    int m_fd;
    bool m_offscreen;
    GMainLoop* m_loop = nullptr;
    GtkWidget* m_window = nullptr;  // the plug, or the offscreen window
    WebKitWebView* m_view = nullptr;
    zuvo::webhost::FrameSplitter m_splitter;
    uint32_t m_nextId = 0;
    // Decisions held until the control answers, and the new windows' URLs.
    std::map<uint32_t, WebKitPolicyDecision*> m_pending;
    std::map<uint32_t, std::string> m_newWindows;
    // The document shown: the one that starts the next navigation (the
    // view's own URI already names a navigation's target while it is asked about).
    std::string m_document;
    // The control's own navigations whose decision has not come yet (their
    // requests carry no referrer), as the view spells their URLs.
    std::multiset<std::string> m_ownLoads;
    bool m_silent = false;
    bool m_failed = false;    // the current load failed (no document-complete)
    bool m_reported = false;  // its failure was reported
    // Counts the loads begun: a snapshot asked for during an earlier load
    // may come back after a later one (another web process can draw it) and
    // is dropped, so what follows a document's completion shows that document.
    uint32_t m_loadsBegun = 0;
    bool m_saidBad = false;
};
