/*
** app/webview/webview_main.cpp
** The web-view helper: qor-webview [--display NAME] FD HOST. FD is the helper's end of the
** program's socket pair, HOST the X11 window the page is embedded in (0
** for a window of its own). The helper ends when the program closes the
** socket, when its host window goes, and, with a message on standard
** error, when the program's bytes cannot be framed.
*/
#include "app/webview/webview_page.h"
#include "platform/webview/webview_protocol.h"

#include <gtk/gtk.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

// GTK and WebKit keep their process-wide data until exit, which the leak
// check would report on every run of a checking build.
extern "C" const char *__asan_default_options() { return "detect_leaks=0"; }

namespace {

using qor::platform::WebviewMessage;

int g_fd = -1;
int g_status = 0;
qor::platform::WebviewReader g_reader;

bool send_message(const WebviewMessage &m) {
    if (g_fd < 0)
        return false;
    // Kept from one message to the next: a page may report many quickly.
    static std::string bytes;
    bytes.clear();
    if (!qor::platform::webview_encode(m, bytes))
        return false;
    size_t at = 0;
    while (at < bytes.size()) {
        const ssize_t n = ::send(g_fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // The program is gone: nobody is left to show the page to.
            g_fd = -1;
            gtk_main_quit();
            return false;
        }
        at += size_t(n);
    }
    return true;
}

gboolean on_readable(GIOChannel *, GIOCondition, gpointer) {
    const ssize_t n = g_reader.fill(g_fd);
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
        return TRUE;
    if (n <= 0) {
        gtk_main_quit();
        return FALSE;
    }
    WebviewMessage m;
    while (g_reader.next(m))
        qor::webview::page_handle(m);
    if (!g_reader.failure().empty()) {
        std::fprintf(stderr, "qor-webview: malformed message stream: %s\n", g_reader.failure().c_str());
        g_status = 2;
        gtk_main_quit();
        return FALSE;
    }
    return TRUE;
}

bool parse_number(const char *text, unsigned long *out) {
    char *end = nullptr;
    errno = 0;
    const unsigned long v = std::strtoul(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0')
        return false;
    *out = v;
    return true;
}

} // namespace

int main(int argc, char **argv) {
    // Pages are drawn in software: the host window is an X11 child of the
    // program's window, where a GL surface of the page view has nowhere to go.
    setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 1);
    // GTK takes its own options ("--display NAME") out of the vector first.
    const bool display = gtk_init_check(&argc, &argv);
    unsigned long fd = 0, host = 0;
    if (argc != 3 || !parse_number(argv[1], &fd) || fd > 1024 || !parse_number(argv[2], &host)) {
        std::fprintf(stderr, "usage: qor-webview [--display NAME] FD HOST\n");
        return 64;
    }
    if (!display) {
        std::fprintf(stderr, "qor-webview: cannot open the display\n");
        return 69;
    }
    g_fd = int(fd);
    if (!qor::webview::page_open(host, send_message))
        return 70;
    GIOChannel *channel = g_io_channel_unix_new(g_fd);
    g_io_add_watch(channel, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR), on_readable, nullptr);
    g_io_channel_unref(channel);
    gtk_main();
    return g_status;
}
