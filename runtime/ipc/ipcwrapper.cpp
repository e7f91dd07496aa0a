/*
** runtime/ipc/ipcwrapper.cpp
** "ipcwrapper": a message connection to a port on this machine, for an
** owner object; and the start-up entry that makes it and "jurl".
*/
#include "core/classes/class_record.h"
#include "core/utilities/c_edge.h"
#include "runtime/ipc/wrapper_interprocess_connection.h"
#include "qor/class.h"
#include "qor/ipcwrapper.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <climits>
#include <mutex>

namespace qor {

// Wraps a WrapperInterprocessConnection in an object whose messages connect, send text and
// disconnect. Calls into the connection run inside edge, which stands between the C++ code and the
// C-style methods. The start-up entry at the end registers the class, and must have run before an
// object can be made.
void jurl_initclass();

namespace {

struct ipcwrapper {
    object ob;
    WrapperInterprocessConnection *connection;
};

qorclass *ipcwrapper_class = nullptr;

void *ipcwrapper_new(object *owner, qlong port) {
    // Ports 1 to 65535 are accepted; anything else gives null before an object is allocated.
    if (port <= 0 || port > 65535)
        return nullptr;
    auto *x = static_cast<ipcwrapper *>(object_alloc(ipcwrapper_class));
    if (!x)
        return nullptr;
    if (!edge([&] { x->connection = new WrapperInterprocessConnection(&x->ob, owner, int(port)); })) {
        object_free(x);
        return nullptr;
    }
    return x;
}

// The connection was given the address of x->ob, so it is deleted here, while the object's memory
// still exists.
void ipcwrapper_free(ipcwrapper *x) {
    edge([x] { delete x->connection; });
    x->connection = nullptr;
}

void *ipcwrapper_connect(ipcwrapper *x) {
    // The bool travels in the pointer-sized return value: 1 for connected, 0 for not, and 0 also
    // when edge falls back.
    return reinterpret_cast<void *>(qlong(edge(false, [x] { return x->connection->connect(); })));
}

void *ipcwrapper_sendmessage(ipcwrapper *x, const char *text) {
    if (text)
        edge([&] { x->connection->sendText(text); });
    return nullptr;
}

void *ipcwrapper_disconnect(ipcwrapper *x) {
    edge([x] { x->connection->disconnect(); });
    return nullptr;
}

void make_classes() {
    qorclass *c = class_new("ipcwrapper", as_method(ipcwrapper_new), as_method(ipcwrapper_free),
                            sizeof(ipcwrapper), nullptr, ATOM_CANT, 0);
    class_addmethod(c, as_method(ipcwrapper_connect), "connect", ATOM_CANT, 0);
    class_addmethod(c, as_method(ipcwrapper_sendmessage), "sendmessage", ATOM_CANT, 0);
    class_addmethod(c, as_method(ipcwrapper_disconnect), "disconnect", ATOM_CANT, 0);
    class_register(gensym("nobox"), c);
    ipcwrapper_class = c;
    jurl_initclass();
}

// Makes repeated or simultaneous start-up calls register the classes once; later callers return
// after the first has finished.
std::once_flag made;

} // namespace

} // namespace qor

void jipcwrapper_initclass(void) {
    qor::edge([] { std::call_once(qor::made, qor::make_classes); });
}
