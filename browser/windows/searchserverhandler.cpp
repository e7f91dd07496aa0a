/*
** browser/windows/searchserverhandler.cpp
** "searchserverhandler": the box the search script's outlets are joined
** to. "port N" from the script becomes the holder's "port", which every
** panel attached to the holder hears; the script's standard error arrives
** at inlet 1 and is dropped. A port is taken only when it can be one: an
** integer from 1 to 65535, so a garbled line cannot point the pages at a
** port nobody listens on.
*/
#include "browser/windows/sidebarsearch.h"

#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/inout.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"

namespace {

using qor::as_method;

struct ServerHandler {
    object ob;
    object *holder;
    proxy *errors;
    qlong inlet;
};

qorclass *g_class = nullptr;

symbol *sym(const char *text) { return gensym(text); }

void *handler_new() {
    auto *x = static_cast<ServerHandler *>(object_alloc(g_class));
    if (x)
        x->errors = proxy_new(x, 1, &x->inlet);
    return x;
}

void handler_free(ServerHandler *x) {
    if (x->errors)
        proxy_delete(x->errors);
}

void handler_anything(ServerHandler *x, symbol *s, qlong argc, atom *argv) {
    if (proxy_getinlet(&x->ob) == 1)
        return; // the script's standard error
    if (s != sym("port") || !x->holder)
        return;
    const bool integer = argc >= 1 && atom_gettype(argv) == ATOM_LONG;
    const qlong port = integer ? atom_getlong(argv) : 0;
    if (!integer || port < 1 || port > 65535) {
        object_error(&x->ob, "port: not a port number, ignored");
        return;
    }
    object_attr_setlong(x->holder, sym("port"), port);
}

void handler_dumpin(ServerHandler *, symbol *, qlong, atom *) {}

} // namespace

void searchserverhandler_initclass() {
    if (g_class)
        return;
    qorclass *c = class_new("searchserverhandler", as_method(handler_new), as_method(handler_free),
                            sizeof(ServerHandler), nullptr, 0);
    if (!c)
        return;
    class_addmethod(c, as_method(handler_anything), "anything", ATOM_GIMME, 0);
    class_addmethod(c, as_method(handler_dumpin), "dumpin", ATOM_GIMME, 0);
    class_addmethod(c, as_method(handler_dumpin), "list", ATOM_GIMME, 0);
    if (class_register(sym("box"), c) == QERR_NONE)
        g_class = c;
}

void searchserverhandler_setholder(object *handler, object *holder) {
    if (handler && object_classname(handler) == sym("searchserverhandler"))
        reinterpret_cast<ServerHandler *>(handler)->holder = holder;
}
