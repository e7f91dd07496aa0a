/*
** browser/windows/sidebarsearch_server.cpp
** The search server holder: one per process, a hidden patcher holding
** "node.script q52search.server.js" and a "searchserverhandler" joined to
** both its outlets, and the "port" the script reports it listens on. The
** script is started with the content index's database path and the port,
** once: a second panel finds it running.
*/
#include "browser/windows/sidebarsearch.h"

#include "browser/index/qordb.h"
#include "core/classes/class_record.h"
#include "patcher/lines/patcher_lines.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/boxtext.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/jbox.h"
#include "qor/legacy.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/registry.h"
#include "qor/symbol.h"

#include <cstdio>

namespace {

using qor::as_method;

// Keeps one shared holder that runs the search script in a patcher without a view and publishes
// the script's port as an attribute. Getting the instance registers the classes, builds the
// patcher and its two boxes and sets g_instance; starting works on g_instance alone, so it does
// nothing until the holder has been made. A reported port comes back from the script through the
// handler box into the "port" attribute, where attached panels are notified of it. The holder is
// freed by a quit task.
struct SearchServer {
    object ob;
    object *patcher;
    object *scriptbox;
    qlong port;
    qlong status;
};

qorclass *g_class = nullptr;
SearchServer *g_instance = nullptr;

symbol *sym(const char *text) { return gensym(text); }

void *server_new() {
    auto *x = static_cast<SearchServer *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    // This default stands until the script reports another port, and it is also what the script is
    // given on its first start.
    x->port = kSidebarSearchDefaultPort;
    dictionary *settings = dictionary_sprintf("@noedit 1 @presentation 0 @toolbarid \"\"");
    if (settings) {
        atom a;
        atom_setobj(&a, settings);
        x->patcher = static_cast<object *>(object_new_typed(sym("nobox"), sym("jpatcher"), 1, &a));
        object_free(settings);
    }
    // Without a patcher the holder still exists and answers for its port, but script_of gives null
    // and starting has no effect.
    if (!x->patcher)
        return x;
    char text[256];
    // The inner quotes keep the two words as one value, giving @text "node.script
    // q52search.server.js".
    std::snprintf(text, sizeof text, "@qorclass newobj @text \"node.script %s\"", kSidebarSearchScript);
    x->scriptbox = newobject_sprintf(x->patcher, "%s", text);
    object *handler = newobject_sprintf(x->patcher, "@qorclass newobj @text searchserverhandler");
    // The handler drops a port message while it has no holder, so it is given one before the cords
    // are connected.
    if (handler)
        searchserverhandler_setholder(jbox_get_object(handler), &x->ob);
    if (x->scriptbox && handler) {
        jpatcher_connectobj(x->patcher, x->scriptbox, 0, handler, 0, 0, 0, 1);
        // Outlet 1 goes to inlet 1, where the handler discards what it hears; only outlet 0 can
        // deliver a port.
        jpatcher_connectobj(x->patcher, x->scriptbox, 1, handler, 1, 0, 0, 1);
    }
    return x;
}

void server_free(SearchServer *x) {
    // The pointer is cleared only when it names this object, so freeing some other holder leaves
    // the shared one in place.
    if (g_instance == x)
        g_instance = nullptr;
    if (object *p = x->patcher) {
        x->patcher = nullptr;
        x->scriptbox = nullptr;
        object_free(p);
    }
}

void free_at_quit(void *x) { object_free(x); }

object *script_of(SearchServer *x) { return x && x->scriptbox ? jbox_get_object(x->scriptbox) : nullptr; }

} // namespace

void sidebarsearchserver_initclass() {
    if (g_class)
        return;
    qorclass *c = class_new("sidebarsearchserver", as_method(server_new), as_method(server_free),
                            sizeof(SearchServer), nullptr, 0);
    if (!c)
        return;
    class_addattr(c, attr_offset_new(sym("port"), sym("long"), 0, nullptr, nullptr, offsetof(SearchServer, port)));
    class_addattr(c,
                  attr_offset_new(sym("status"), sym("long"), 0, nullptr, nullptr, offsetof(SearchServer, status)));
    if (class_register(sym("nobox"), c) == QERR_NONE)
        g_class = c;
}

object *sidebarsearchserver_getinstance() {
    if (g_instance)
        return &g_instance->ob;
    sidebarsearchserver_initclass();
    // The holder's constructor makes a "searchserverhandler" box, so that class has to be
    // registered before object_new runs.
    searchserverhandler_initclass();
    if (!g_class)
        return nullptr;
    auto *x = static_cast<SearchServer *>(object_new(sym("nobox"), sym("sidebarsearchserver")));
    if (!x)
        return nullptr;
    quittask_install(free_at_quit, x);
    g_instance = x;
    return &x->ob;
}

object *sidebarsearchserver_script(object *holder) { return script_of(reinterpret_cast<SearchServer *>(holder)); }

void sidebarsearchserver_start() {
    SearchServer *x = g_instance;
    object *script = script_of(x);
    // Panels call this each time they are made; the "running" test keeps a later one from starting
    // the script twice.
    if (!script || object_attr_getlong(script, sym("running")))
        return;
    char native[PATH_CHARS_MAX] = "";
    // With no database path the buffer stays empty, and the script is still started with an empty
    // first argument.
    symbol *db = qordb_getpath();
    if (db && *db->name)
        path_nameconform(db->name, native, PATH_STYLE_NATIVE, PATH_TYPE_ROOT);
    atom args[5];
    atom_setsym(args, sym("start"));
    atom_setsym(args + 1, sym(native));
    atom_setlong(args + 2, x->port);
    atom_setsym(args + 3, sym("--from-qor"));
    atom_setsym(args + 4, sym(""));
    object_attr_setlong(script, sym("autostart"), 1);
    // The attribute gets the four values after the word "start", while the message below sends all
    // five, so both carry the same path and port.
    object_attr_setvalueof(script, sym("args"), 4, args + 1);
    object_method_typed(script, sym("script"), 5, args, nullptr);
}
