// A real machine's sleep and wake-up, as logind announces them on the
// system bus (PrepareForSleep), become the power events of every window of
// the process. Without a system bus (a container, a test) nothing is
// watched.
#include <gio/gio.h>

#include <mutex>
#include <thread>

#include "CrossProcess.h"

namespace zuvo::ui::xproc {

namespace {

void OnPrepareForSleep(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                       gpointer) {
    gboolean sleeping = FALSE;
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) return;
    g_variant_get(parameters, "(b)", &sleeping);
    if (sleeping) {
        NotifyPowerEvent(PBT_APMSUSPEND);
    } else {
        // As the system tells a wake-up: automatic first, then the user's.
        NotifyPowerEvent(PBT_APMRESUMEAUTOMATIC);
        NotifyPowerEvent(PBT_APMRESUMESUSPEND);
    }
}

void Watch() {
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, &error);
    if (!bus) {
        g_clear_error(&error);
        g_main_context_pop_thread_default(context);
        g_main_context_unref(context);
        return;
    }
    g_dbus_connection_signal_subscribe(bus, "org.freedesktop.login1", "org.freedesktop.login1.Manager",
                                       "PrepareForSleep", "/org/freedesktop/login1", nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                       OnPrepareForSleep, nullptr, nullptr);
    for (;;) g_main_context_iteration(context, TRUE);
}

}  // namespace

void WatchSleep() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Only when a system bus may be there: connecting costs nothing then.
        if (!g_file_test("/run/dbus/system_bus_socket", G_FILE_TEST_EXISTS) && !g_getenv("DBUS_SYSTEM_BUS_ADDRESS"))
            return;
        std::thread(Watch).detach();
    });
}

}  // namespace zuvo::ui::xproc
