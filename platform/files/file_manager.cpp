/*
** platform/files/file_manager.cpp
** Revealing a file: org.freedesktop.FileManager1.ShowItems on the
** session bus, asked only when a bus address is set (so that no bus is
** ever started for us) and the file manager owns its name; otherwise
** xdg-open of the folder that holds the file.
*/
#include "platform/files/file_manager.h"
#include "platform/processes/url_launcher.h"

#include <cstdlib>
#include <dbus/dbus.h>

namespace qor::platform {
namespace {

constexpr const char *kService = "org.freedesktop.FileManager1";
// Limits the wait for the bus's answer about the name; ShowItems itself is sent without waiting
// for a reply.
constexpr int kTimeoutMs = 500;

// The slash is kept so the path's structure survives in the URI. Explicit ranges keep the test
// independent of the locale.
bool unreserved(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~' || c == '/';
}

// Asks the bus itself, because a call addressed to the file manager's name could start it. A
// timeout, an error or an unreadable reply counts as no owner.
bool name_has_owner(DBusConnection *bus) {
    DBusMessage *ask = dbus_message_new_method_call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                    "org.freedesktop.DBus", "NameHasOwner");
    if (!ask)
        return false;
    const char *name = kService;
    dbus_message_append_args(ask, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID);
    DBusError err;
    dbus_error_init(&err);
    DBusMessage *reply = dbus_connection_send_with_reply_and_block(bus, ask, kTimeoutMs, &err);
    dbus_message_unref(ask);
    dbus_bool_t owned = FALSE;
    if (reply) {
        if (!dbus_message_get_args(reply, &err, DBUS_TYPE_BOOLEAN, &owned, DBUS_TYPE_INVALID))
            owned = FALSE;
        dbus_message_unref(reply);
    }
    dbus_error_free(&err);
    return owned;
}

// True means the message was handed to the bus, not that a window appeared.
bool show_items(const std::string &uri) {
    const char *address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!address || !*address)
        return false;
    DBusError err;
    dbus_error_init(&err);
    // A private connection may be closed here; a shared one belongs to libdbus and must not be.
    DBusConnection *bus = dbus_bus_get_private(DBUS_BUS_SESSION, &err);
    dbus_error_free(&err);
    if (!bus)
        return false;
    // libdbus otherwise ends the process when a bus connection drops.
    dbus_connection_set_exit_on_disconnect(bus, FALSE);
    bool sent = false;
    if (name_has_owner(bus)) {
        DBusMessage *call = dbus_message_new_method_call(kService, "/org/freedesktop/FileManager1",
                                                         kService, "ShowItems");
        if (call) {
            const char *item = uri.c_str();
            // libdbus takes the address of a pointer to the array's first element, hence the extra
            // level for a single item.
            const char **items = &item;
            const char *startup = "";
            dbus_message_append_args(call, DBUS_TYPE_ARRAY, DBUS_TYPE_STRING, &items, 1,
                                     DBUS_TYPE_STRING, &startup, DBUS_TYPE_INVALID);
            dbus_message_set_no_reply(call, TRUE);
            sent = dbus_connection_send(bus, call, nullptr);
            // Blocks until the queued message is written out, as the connection is closed right
            // after.
            dbus_connection_flush(bus);
            dbus_message_unref(call);
        }
    }
    dbus_connection_close(bus);
    dbus_connection_unref(bus);
    return sent;
}

// "/home/a.txt" gives "/home", and "/a.txt" gives "/" rather than an empty string. The path must
// contain a slash, which file_manager_reveal ensures.
std::string parent_of(const std::string &path) {
    const size_t slash = path.find_last_of('/');
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

std::string file_uri(const std::string &path) {
    static const char hex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    // Works on bytes, not characters: a space (0x20) becomes %20, and a two-byte UTF-8 letter such
    // as C3 A9 becomes %C3%A9. The unsigned type keeps the shift below within the 16 digits.
    for (unsigned char c : path) {
        if (unreserved(c)) {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri;
}

int file_manager_reveal(const std::string &path) {
    if (path.empty() || path[0] != '/')
        return URL_MALFORMED;
    if (show_items(file_uri(path)))
        return 0;
    return folder_launch(parent_of(path));
}

} // namespace qor::platform
