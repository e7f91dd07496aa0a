/*
** browser/windows/sidebarsearch.cpp
** "sidebarsearch": the drawer's search panel. Its patcher holds a hidden
** web view reading the search page and a hidden "searchhandler"; the
** drawer shows the panel's own patcher view. The web view stays hidden
** until its page has loaded, and is then handed the search server's port
** first, so the page never shows before it knows where to search.
*/
#include "browser/windows/sidebarsearch.h"

#include "core/classes/class_record.h"
#include "dataview/command_update.h"
#include "patcher/lines/patcher_lines.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/boxtext.h"
#include "qor/class.h"
#include "qor/colors.h"
#include "qor/defer.h"
#include "qor/dictionary.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcherview.h"
#include "qor/registry.h"
#include "qor/symbol.h"

namespace {

using qor::as_method;

// Builds a patcher with a web view and a request handler in it, and keeps that page's size and
// search port current. Control arrives mostly through notifications: the handler reports the end
// of loading, the view a new rectangle, the server holder a new port, and panel_notify turns each
// into a call on the web view. The panel is attached to its patcher, view, handler and server, so
// each of these pointers has to be detached and cleared when its object or the panel goes. Callers
// get only the view; the panel frees itself once its patcher is freed.
struct SidebarSearch {
    object ob;
    object *patcher;
    object *view;
    object *webview; // the box
    object *handler; // the object in its box
    object *server;
};

qorclass *g_class = nullptr;

symbol *sym(const char *text) { return gensym(text); }

// Runs both when the page has loaded and when the holder's port changes, so a port reported before
// or after loading still reaches the page.
void send_port(SidebarSearch *x) {
    if (!x->webview || !x->server)
        return;
    atom a;
    atom_setlong(&a, object_attr_getlong(x->server, sym("port")));
    object_method_typed(jbox_get_object(x->webview), sym("port"), 1, &a, nullptr);
}

void resize(SidebarSearch *x) {
    if (!x->view || !x->webview)
        return;
    qrect r = {};
    patcherview_get_rect(x->view, &r);
    // The box is placed relative to the view, so only the size is taken over: a view at 40, 60
    // sized 300 by 500 gives the box 0, 0, 300, 500.
    const qrect inside = {0, 0, r.width, r.height};
    jbox_set_rect_for_view(x->webview, x->view, &inside);
}

void show_page(void *owner, symbol *, short, atom *) {
    auto *x = static_cast<SidebarSearch *>(owner);
    if (!x->webview)
        return;
    send_port(x);
    // The view may have taken its size before the page's box could follow.
    resize(x);
    jbox_set_hidden(x->webview, 0);
}

void make_patcher(SidebarSearch *x) {
    // The colour starts as opaque white, so the settings text has defined numbers to print even if
    // the lookup leaves it untouched.
    jrgba c = {1, 1, 1, 1}, off;
    jcolor_getcolor(sym("toolbar_background_active"), &c, &off);
    dictionary *settings = dictionary_sprintf("@noedit 1 @presentation 0 @toolbarid \"\" @locked_bgcolor %f %f %f %f",
                                              c.red, c.green, c.blue, c.alpha);
    if (!settings)
        return;
    atom a;
    atom_setobj(&a, settings);
    x->patcher = static_cast<object *>(object_new_typed(sym("nobox"), sym("jpatcher"), 1, &a));
    // The settings dictionary belongs to this method and is freed whether or not the patcher was
    // made.
    object_free(settings);
    if (!x->patcher)
        return;
    object_attr_setchar(x->patcher, sym("locked"), 1);
    object_attr_setchar(x->patcher, sym("enablehscroll"), 0);
    object_attr_setchar(x->patcher, sym("enablevscroll"), 0);
    object_attach_byptr_register(x, x->patcher, sym("nobox"));
}

void make_boxes(SidebarSearch *x) {
    x->webview = newobject_sprintf(x->patcher, "@qorclass jweb @scrollbars 0 @rendermode 1 @hidden 1");
    if (!x->webview)
        return;
    atom a;
    atom_setsym(&a, sym(kSidebarSearchPage));
    object_method_typed(jbox_get_object(x->webview), sym("readfile"), 1, &a, nullptr);
    // The class has to be registered before the next line makes a box by that name.
    searchhandler_initclass();
    object *box = newobject_sprintf(x->patcher, "@qorclass newobj @text searchhandler @hidden 1 "
                                                "@patching_position 100 100");
    if (!box)
        return;
    x->handler = jbox_get_object(box);
    object_attach_byptr_register(x, x->handler, sym("box"));
    // This cord carries the web view's reports to the handler, which passes "onloadend" on as a
    // notification; show_page runs on nothing else.
    jpatcher_connectobj(x->patcher, x->webview, 0, box, 0, 0, 0, 1);
}

void make_view(SidebarSearch *x) {
    atom args[2];
    atom_setobj(args, x->patcher);
    atom_setsym(args + 1, sym(""));
    x->view = static_cast<object *>(object_new_typed(sym("nobox"), sym("patcherview"), 2, args));
    if (!x->view)
        return;
    object_attach_byptr(x, x->view);
    // The view is what callers receive, so this attribute is their way back from it to the panel.
    object_attr_setobj(x->view, sym("owner"), x);
}

void *panel_new() {
    auto *x = static_cast<SidebarSearch *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    make_patcher(x);
    // A panel without a patcher is still returned, with a null view;
    // sidebarsearch_create_and_make_view sees that and frees it.
    if (!x->patcher)
        return x;
    make_boxes(x);
    make_view(x);
    x->server = sidebarsearchserver_getinstance();
    if (x->server) {
        // Attaching comes before starting, so a port the script reports soon after its start is
        // not missed.
        object_attach_byptr_register(x, x->server, sym("nobox"));
        sidebarsearchserver_start();
    }
    return x;
}

void free_later(void *owner, symbol *, short, atom *) { object_free(owner); }

void panel_free(SidebarSearch *x) {
    // The holder is shared and outlives the panel, so it is detached here but never freed.
    if (x->server)
        object_detach_byptr(x, x->server);
    x->server = nullptr;
    if (x->handler)
        object_detach_byptr(x, x->handler);
    x->handler = nullptr;
    if (object *p = x->patcher) {
        if (x->view)
            object_detach_byptr(x, x->view);
        object_detach_byptr(x, p);
        // The members are cleared before the patcher is freed, so send_port and resize return at
        // once if anything calls them during the teardown.
        x->patcher = x->view = x->webview = nullptr;
        object_free(p);
    }
}

void *panel_notify(SidebarSearch *x, symbol *, symbol *msg, void *sender, void *data) {
    if (msg == sym("free") && sender == x->patcher) {
        // The patcher takes its view and boxes with it, so all the pointers into it are let go
        // together.
        if (x->view)
            object_detach_byptr(x, x->view);
        object_detach_byptr(x, x->patcher);
        if (x->handler)
            object_detach_byptr(x, x->handler);
        x->patcher = x->view = x->webview = x->handler = nullptr;
        // The panel is still handling a notification here, so its own freeing is put off until
        // later. By then the patcher is null, and panel_free has only the server left to detach.
        defer_low(x, free_later, nullptr, 0, nullptr);
    } else if (msg == sym("free") && sender == x->view) {
        x->view = nullptr;
    } else if (msg == sym("free") && sender == x->handler) {
        x->handler = nullptr;
    } else if (msg == sym("onloadend") && sender == x->handler) {
        // Showing the page is deferred, so the handler's notification returns before the web view
        // is sent the port, resized and unhidden.
        defer(x, show_page, nullptr, 0, nullptr);
    } else if (msg == sym("attr_modified") && data) {
        auto *name = static_cast<symbol *>(object_method(data, sym("getname")));
        // Both changes arrive as "attr_modified", and the sender tells them apart: "rect" counts
        // only from the view, "port" only from something else.
        if (sender == x->view && name == sym("rect"))
            resize(x);
        else if (sender != x->view && name == sym("port"))
            send_port(x);
    }
    return nullptr;
}

// The page handles the edit commands itself: their state is left as the
// view found it; everything else the drawer offers stays available.
void *panel_updatecommand(SidebarSearch *x, object *command, qlong *handled) {
    auto name = qor::interface_hooks().record_name;
    symbol *s = command && name ? name(command) : nullptr;
    if (!s)
        return reinterpret_cast<void *>(-1);
    for (const char *edit : {"selectall", "cut", "copy", "paste", "clear", "undo", "redo"})
        if (s == sym(edit))
            return reinterpret_cast<void *>(-1);
    // The controller is asked first, and -1 from it means it has no answer; any other result is
    // passed on unchanged.
    void *own = qor::controller_updatecommand(&x->ob, command, handled);
    if (own != reinterpret_cast<void *>(-1))
        return own;
    if (handled)
        *handled = 1;
    return reinterpret_cast<void *>(1);
}

} // namespace

void sidebarsearch_initclass() {
    if (g_class)
        return;
    qorclass *c = class_new("sidebarsearch", as_method(panel_new), as_method(panel_free), sizeof(SidebarSearch),
                            nullptr, 0);
    if (!c)
        return;
    class_addmethod(c, as_method(panel_notify), "notify", ATOM_CANT, 0);
    class_addmethod(c, as_method(panel_updatecommand), "updatecommand", ATOM_CANT, 0);
    class_addattr(c, attr_offset_new(sym("view"), sym("object"), 0, nullptr, nullptr, offsetof(SidebarSearch, view)));
    class_addattr(c, attr_offset_new(sym("webview"), sym("object"), 0, nullptr, nullptr,
                                     offsetof(SidebarSearch, webview)));
    if (class_register(sym("nobox"), c) == QERR_NONE)
        g_class = c;
}

object *sidebarsearch_create_and_make_view() {
    sidebarsearch_initclass();
    auto *x = static_cast<SidebarSearch *>(object_new(sym("nobox"), sym("sidebarsearch")));
    if (!x)
        return nullptr;
    // Without a view the caller would have no handle on the panel, so it is freed here instead of
    // being left behind.
    if (!x->view) {
        object_free(x);
        return nullptr;
    }
    return x->view;
}
