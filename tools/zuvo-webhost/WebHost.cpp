#include "WebHost.h"

#include <glib-unix.h>
#include <gtk/gtkx.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

using namespace zuvo::webhost;

namespace {

// The navigation flags of the control that change a request here.
constexpr uint32_t kNoReadFromCache = 0x4;

// A request to the page's script: its id and the host.
struct ScriptRequest {
    WebHost* host;
    uint32_t id;
};

// A snapshot asked for: the host, and how many loads had begun then.
struct SnapshotRequest {
    WebHost* host;
    uint32_t loadsBegun;
};

std::string UriOf(WebKitWebView* view) {
    const gchar* uri = webkit_web_view_get_uri(view);
    return uri ? uri : "";
}

// The scheme, host and port of an absolute URL (the default port filled
// in); empty when it has none.
std::string OriginOf(const std::string& url) {
    GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (!uri) return {};
    std::string origin;
    const char* scheme = g_uri_get_scheme(uri);
    const char* host = g_uri_get_host(uri);
    if (scheme && host && *host) {
        int port = g_uri_get_port(uri);
        if (port < 0) port = g_ascii_strcasecmp(scheme, "https") == 0 ? 443 : 80;
        gchar* lowerScheme = g_ascii_strdown(scheme, -1);
        gchar* lowerHost = g_ascii_strdown(host, -1);
        origin = std::string(lowerScheme) + "://" + lowerHost + ":" + std::to_string(port);
        g_free(lowerScheme);
        g_free(lowerHost);
    }
    g_uri_unref(uri);
    return origin;
}

bool SameOrigin(const std::string& a, const std::string& b) {
    const std::string origin = OriginOf(a);
    return !origin.empty() && origin == OriginOf(b);
}

}  // namespace

WebHost::WebHost(int fd, const std::string& dataFolder, bool offscreen) : m_fd(fd), m_offscreen(offscreen) {
    m_loop = g_main_loop_new(nullptr, FALSE);
    WebKitWebsiteDataManager* data = nullptr;
    if (dataFolder.empty()) {
        data = webkit_website_data_manager_new_ephemeral();
    } else {
        std::string cache = dataFolder + "/cache";
        data = webkit_website_data_manager_new("base-data-directory", dataFolder.c_str(), "base-cache-directory",
                                               cache.c_str(), nullptr);
    }
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
    // Pages from the network run in WebKit's sandbox: their process gets
    // namespaces of its own and a system-call filter (the host never runs as
    // root, see main).
    webkit_web_context_set_sandbox_enabled(context, TRUE);
    if (!dataFolder.empty()) {
        std::string cookies = dataFolder + "/cookies.sqlite";
        webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(data),
                                                     cookies.c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    }
    g_object_unref(data);
    m_view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(context));
    g_object_unref(context);
    WebKitSettings* settings = webkit_web_view_get_settings(m_view);
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    // A hosted browser opens windows a script asks for (no pop-up blocker):
    // each one comes to the control as a new-window request it may refuse.
    webkit_settings_set_javascript_can_open_windows_automatically(settings, TRUE);

    g_signal_connect(m_view, "decide-policy", G_CALLBACK(&WebHost::OnDecidePolicy), this);
    g_signal_connect(m_view, "load-changed", G_CALLBACK(&WebHost::OnLoadChanged), this);
    g_signal_connect(m_view, "load-failed", G_CALLBACK(&WebHost::OnLoadFailed), this);
    g_signal_connect(m_view, "context-menu", G_CALLBACK(&WebHost::OnContextMenu), this);
    g_signal_connect(m_view, "script-dialog", G_CALLBACK(&WebHost::OnScriptDialog), this);
    g_signal_connect(m_view, "notify::title", G_CALLBACK(&WebHost::OnTitle), this);

    m_window = m_offscreen ? gtk_offscreen_window_new() : gtk_plug_new(0);
    // The control's size comes with its first place; an offscreen window
    // takes the size its page asks for.
    if (m_offscreen) gtk_widget_set_size_request(GTK_WIDGET(m_view), 640, 480);
    else gtk_window_set_default_size(GTK_WINDOW(m_window), 640, 480);
    if (m_offscreen) g_signal_connect(m_view, "size-allocate", G_CALLBACK(&WebHost::OnResized), this);
    gtk_container_add(GTK_CONTAINER(m_window), GTK_WIDGET(m_view));
    gtk_widget_show_all(m_window);
}

WebHost::~WebHost() {
    for (auto& [id, decision] : m_pending) g_object_unref(decision);
    if (m_window) gtk_widget_destroy(m_window);
    g_main_loop_unref(m_loop);
}

void WebHost::Run() {
    RecordWriter ready(static_cast<uint8_t>(Event::Ready));
    ready.Number(static_cast<uint32_t>(getpid()));
    ready.Number(m_offscreen ? 0u : static_cast<uint32_t>(gtk_plug_get_id(GTK_PLUG(m_window))));
    Send(ready);
    g_unix_fd_add(m_fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), &WebHost::OnSocket, this);
    g_main_loop_run(m_loop);
}

void WebHost::Quit() { g_main_loop_quit(m_loop); }

void WebHost::Send(RecordWriter& record) {
    const std::string& frame = record.Frame();
    size_t sent = 0;
    while (sent < frame.size()) {
        ssize_t n = ::send(m_fd, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            Quit();  // the control has gone
            return;
        }
        sent += static_cast<size_t>(n);
    }
}

gboolean WebHost::OnSocket(gint fd, GIOCondition, gpointer self) {
    auto* host = static_cast<WebHost*>(self);
    char buffer[65536];
    ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return G_SOURCE_CONTINUE;
    if (n <= 0) {
        host->Quit();
        return G_SOURCE_REMOVE;
    }
    host->m_splitter.Feed(buffer, static_cast<size_t>(n));
    while (auto payload = host->m_splitter.Next()) host->Handle(*payload);
    if (host->m_splitter.oversized && !host->m_saidBad) {
        host->m_saidBad = true;
        std::fprintf(stderr, "zuvo-webhost: a command over 1 MiB was dropped\n");
    }
    return G_SOURCE_CONTINUE;
}

void WebHost::Handle(const std::string& payload) {
    RecordReader r(payload);
    bool ok = false;
    switch (static_cast<Command>(r.Type())) {
    case Command::Navigate: {
        std::string url = r.Text();
        uint32_t flags = r.Number();
        std::string headers = r.Text();
        std::optional<std::string> page;
        if (!r.Done()) page = r.Text();
        if ((ok = r.Done())) Navigate(url, flags, headers, page);
        break;
    }
    case Command::Stop:
        if ((ok = r.Done())) webkit_web_view_stop_loading(m_view);
        break;
    case Command::Silent: {
        uint32_t silent = r.Number();
        if ((ok = r.Done())) m_silent = silent != 0;
        break;
    }
    case Command::Place: {
        int x = static_cast<int32_t>(r.Number());
        int y = static_cast<int32_t>(r.Number());
        int w = static_cast<int32_t>(r.Number());
        int h = static_cast<int32_t>(r.Number());
        bool visible = r.Number() != 0;
        if ((ok = r.Done())) Place(x, y, w, h, visible);
        break;
    }
    case Command::Cookie: {
        uint32_t id = r.Number();
        if ((ok = r.Done())) {
            // The document's own view of its cookies (no HttpOnly ones).
            webkit_web_view_evaluate_javascript(m_view, "document.cookie", -1, nullptr, nullptr, nullptr,
                                                &WebHost::OnScriptResult, new ScriptRequest{this, id});
        }
        break;
    }
    case Command::Location: {
        uint32_t id = r.Number();
        if ((ok = r.Done())) {
            RecordWriter w(static_cast<uint8_t>(Event::LocationText));
            w.Number(id).Text(m_document);
            Send(w);
        }
        break;
    }
    case Command::Answer: {
        uint32_t id = r.Number();
        uint32_t verdict = r.Number();
        if ((ok = r.Done())) Answer(id, verdict != kGo);
        break;
    }
    case Command::Quit:
        if ((ok = r.Done())) Quit();
        break;
    case Command::Click: {
        int x = static_cast<int32_t>(r.Number());
        int y = static_cast<int32_t>(r.Number());
        int button = static_cast<int32_t>(r.Number());
        if ((ok = r.Done())) Click(x, y, button);
        break;
    }
    }
    if (!ok && !m_saidBad) {
        m_saidBad = true;
        std::fprintf(stderr, "zuvo-webhost: a malformed or unknown command was dropped\n");
    }
}

void WebHost::Navigate(const std::string& url, uint32_t flags, const std::string& headers,
                       const std::optional<std::string>& page) {
    WebKitURIRequest* request = webkit_uri_request_new(url.c_str());
    SoupMessageHeaders* http = webkit_uri_request_get_http_headers(request);
    if (http) {
        // The control checked the lines: "Name: value" each ended by CR LF.
        size_t start = 0;
        while (start < headers.size()) {
            size_t end = headers.find("\r\n", start);
            std::string line = headers.substr(start, end == std::string::npos ? std::string::npos : end - start);
            size_t colon = line.find(':');
            if (colon != std::string::npos && colon > 0) {
                std::string name = line.substr(0, colon);
                std::string value = line.substr(colon + 1);
                size_t first = value.find_first_not_of(" \t");
                value = first == std::string::npos ? std::string() : value.substr(first);
                soup_message_headers_append(http, name.c_str(), value.c_str());
            }
            if (end == std::string::npos) break;
            start = end + 2;
        }
        if (flags & kNoReadFromCache) {
            soup_message_headers_replace(http, "Cache-Control", "no-cache");
            soup_message_headers_replace(http, "Pragma", "no-cache");
        }
    }
    // The view's spelling of the URL, as its decision will name it.
    if (const gchar* uri = webkit_uri_request_get_uri(request)) {
        // A navigation the view never decides on (refused at once) leaves its
        // URL here: only the latest few are kept.
        if (m_ownLoads.size() >= 8) m_ownLoads.erase(m_ownLoads.begin());
        m_ownLoads.insert(uri);
    }
    if (page) {
        // A local page the control read: shown as if loaded from its url,
        // which this host (run as another user than root) may not read.
        GBytes* bytes = g_bytes_new(page->data(), page->size());
        webkit_web_view_load_bytes(m_view, bytes, nullptr, nullptr, webkit_uri_request_get_uri(request));
        g_bytes_unref(bytes);
    } else {
        webkit_web_view_load_request(m_view, request);
    }
    g_object_unref(request);
}

gboolean WebHost::OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                 gpointer self) {
    auto* host = static_cast<WebHost*>(self);
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        return FALSE;
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    std::string url = uri ? uri : "";
    uint32_t id = ++host->m_nextId;
    g_object_ref(decision);
    host->m_pending[id] = decision;
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        host->m_newWindows[id] = url;
        RecordWriter w(static_cast<uint8_t>(Event::NewWindow));
        w.Number(id).Text(url).Text(host->m_document);
        host->Send(w);
        return TRUE;
    }
    // The view does not say which frame a navigation is for, nor which
    // frame started it; its request names the document that started it (the
    // referrer). Only a navigation the shown document started is told as the
    // page's own: any other (a frame of another site setting its location,
    // or the top's) comes as a frame's, from the document that started it.
    const bool topLevel = host->StartedByThePage(action, url);
    std::string starting = host->m_document;
    if (!topLevel) {
        SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(webkit_navigation_action_get_request(action));
        const char* referrer = headers ? soup_message_headers_get_one(headers, "Referer") : nullptr;
        starting = referrer ? referrer : "";
    }
    RecordWriter w(static_cast<uint8_t>(Event::BeforeNavigate));
    w.Number(id).Text(url).Text(starting).Number(topLevel ? 1 : 0);
    host->Send(w);
    return TRUE;
}

bool WebHost::StartedByThePage(WebKitNavigationAction* action, const std::string& url) {
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request);
    const char* referrer = headers ? soup_message_headers_get_one(headers, "Referer") : nullptr;
    if (!referrer || !*referrer) {
        // The control's own navigation.
        auto own = m_ownLoads.find(url);
        if (own != m_ownLoads.end()) {
            m_ownLoads.erase(own);
            return true;
        }
        // A local page's links and scripts name no referrer; a page from the
        // network that names none (its referrer policy) is not trusted.
        return m_document.empty() || m_document.rfind("file:", 0) == 0;
    }
    // A server's redirect keeps the first request's referrer: a frame the
    // page embeds could redirect its own load anywhere.
    if (webkit_navigation_action_is_redirect(action)) return false;
    return SameOrigin(referrer, m_document);
}

void WebHost::Answer(uint32_t id, bool cancel) {
    auto it = m_pending.find(id);
    if (it == m_pending.end()) return;
    WebKitPolicyDecision* decision = it->second;
    m_pending.erase(it);
    auto window = m_newWindows.find(id);
    if (window != m_newWindows.end()) {
        // An allowed new window opens in this view: one control, one page.
        std::string url = window->second;
        m_newWindows.erase(window);
        webkit_policy_decision_ignore(decision);
        if (!cancel) webkit_web_view_load_uri(m_view, url.c_str());
    } else if (cancel) {
        webkit_policy_decision_ignore(decision);
    } else {
        webkit_policy_decision_use(decision);
    }
    g_object_unref(decision);
}

void WebHost::OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
    auto* host = static_cast<WebHost*>(self);
    switch (event) {
    case WEBKIT_LOAD_STARTED:
        ++host->m_loadsBegun;
        host->m_failed = false;
        host->m_reported = false;
        break;
    case WEBKIT_LOAD_COMMITTED: {
        std::string url = UriOf(view);
        host->m_document = url;
        WebKitWebResource* resource = webkit_web_view_get_main_resource(view);
        WebKitURIResponse* response = resource ? webkit_web_resource_get_response(resource) : nullptr;
        guint status = response ? webkit_uri_response_get_status_code(response) : 0;
        if (status >= 400) {
            // A server's error page counts as a failed navigation.
            host->m_failed = true;
            host->m_reported = true;
            RecordWriter w(static_cast<uint8_t>(Event::NavigateError));
            w.Text(url).Number(status);
            host->Send(w);
            break;
        }
        RecordWriter w(static_cast<uint8_t>(Event::NavigateComplete));
        w.Text(url);
        host->Send(w);
        break;
    }
    case WEBKIT_LOAD_FINISHED: {
        RecordWriter done(static_cast<uint8_t>(Event::DownloadComplete));
        host->Send(done);
        if (!host->m_failed) {
            RecordWriter w(static_cast<uint8_t>(Event::DocumentComplete));
            w.Text(UriOf(view));
            host->Send(w);
            if (host->m_offscreen) host->RequestSnapshot();
        }
        break;
    }
    default: break;
    }
}

gboolean WebHost::OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer self) {
    auto* host = static_cast<WebHost*>(self);
    host->m_failed = true;
    // A load stopped, or replaced by a newer one or by a cancelled policy
    // decision, is no error of the page.
    bool interrupted = g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
                       g_error_matches(error, WEBKIT_POLICY_ERROR,
                                       WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE);
    if (!interrupted && !host->m_reported) {
        host->m_reported = true;
        RecordWriter w(static_cast<uint8_t>(Event::NavigateError));
        w.Text(uri ? uri : "").Number(kStatusNotFound);
        host->Send(w);
    }
    return TRUE;  // no error page of its own: the control's owner decides what shows
}

gboolean WebHost::OnContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer) {
    return TRUE;  // the page shows no context menu
}

gboolean WebHost::OnScriptDialog(WebKitWebView*, WebKitScriptDialog*, gpointer self) {
    // Silent: no dialog boxes. Offscreen nobody could answer one, and the
    // page would wait for it for ever: the box is dismissed at once.
    auto* host = static_cast<WebHost*>(self);
    return host->m_silent || host->m_offscreen ? TRUE : FALSE;
}

void WebHost::OnTitle(GObject*, GParamSpec*, gpointer self) {
    auto* host = static_cast<WebHost*>(self);
    const gchar* title = webkit_web_view_get_title(host->m_view);
    RecordWriter w(static_cast<uint8_t>(Event::Title));
    w.Text(title ? title : "");
    host->Send(w);
}

void WebHost::OnScriptResult(GObject* view, GAsyncResult* result, gpointer data) {
    auto* request = static_cast<ScriptRequest*>(data);
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
    RecordWriter w(static_cast<uint8_t>(Event::CookieText));
    w.Number(request->id);
    if (value && jsc_value_is_string(value)) {
        gchar* text = jsc_value_to_string(value);
        w.Number(1).Text(text ? text : "");
        g_free(text);
    } else {
        w.Number(0).Text("");
    }
    if (value) g_object_unref(value);
    if (error) g_error_free(error);
    request->host->Send(w);
    delete request;
}

void WebHost::Place(int, int, int width, int height, bool visible) {
    if (width > 0 && height > 0) {
        gtk_widget_set_size_request(GTK_WIDGET(m_view), width, height);
        // The toolkit takes a plug for a top-level window and sets it to its
        // default size again on its own as the display embeds and maps it:
        // the default is the placed size, or the plug grows over the
        // controls around its place and takes their clicks.
        if (!m_offscreen) gtk_window_set_default_size(GTK_WINDOW(m_window), width, height);
        gtk_window_resize(GTK_WINDOW(m_window), width, height);
    }
    // The plug's window is mapped and unmapped by the control's display as
    // the control shows: a hide here would withdraw it behind the display's
    // back, after the display may already have mapped it, and a later show
    // only says it may be mapped.
    if (visible) gtk_widget_show_all(m_window);
}

void WebHost::OnResized(GtkWidget*, GdkRectangle*, gpointer self) {
    auto* host = static_cast<WebHost*>(self);
    // A page shown at a new size is drawn again for the control.
    if (!host->m_document.empty() && !webkit_web_view_is_loading(host->m_view)) host->RequestSnapshot();
}

void WebHost::Click(int x, int y, int button) {
    GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(m_view));
    if (!window) return;
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(m_view));
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    for (GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
        GdkEvent* event = gdk_event_new(type);
        event->button.window = GDK_WINDOW(g_object_ref(window));
        event->button.send_event = TRUE;
        event->button.time = GDK_CURRENT_TIME;
        event->button.x = x;
        event->button.y = y;
        event->button.button = static_cast<guint>(button);
        gdk_event_set_device(event, pointer);
        gtk_widget_event(GTK_WIDGET(m_view), event);
        gdk_event_free(event);
    }
}

void WebHost::RequestSnapshot() {
    webkit_web_view_get_snapshot(m_view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
                                 &WebHost::OnSnapshot, new SnapshotRequest{this, m_loadsBegun});
}

void WebHost::OnSnapshot(GObject* view, GAsyncResult* result, gpointer data) {
    auto* request = static_cast<SnapshotRequest*>(data);
    WebHost* host = request->host;
    const bool stale = request->loadsBegun != host->m_loadsBegun;
    delete request;
    cairo_surface_t* surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
    if (!surface) return;
    if (stale) {
        cairo_surface_destroy(surface);
        return;
    }
    std::string png;
    cairo_surface_write_to_png_stream(
        surface,
        [](void* out, const unsigned char* data, unsigned int length) {
            static_cast<std::string*>(out)->append(reinterpret_cast<const char*>(data), length);
            return CAIRO_STATUS_SUCCESS;
        },
        &png);
    int width = cairo_image_surface_get_width(surface);
    int height = cairo_image_surface_get_height(surface);
    cairo_surface_destroy(surface);
    if (png.size() + 64 > kMaxFrame) return;  // a picture too big for a record is left out
    RecordWriter w(static_cast<uint8_t>(Event::Snapshot));
    w.Number(static_cast<uint32_t>(width)).Number(static_cast<uint32_t>(height)).Text(png);
    host->Send(w);
}
