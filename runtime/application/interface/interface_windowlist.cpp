/*
** runtime/application/interface/interface_windowlist.cpp
** The window list of the Windows menu: listing the visible listed
** windows sorted by title, choosing one by its item id, the menu bar's
** record of the chosen entry, and the window commands of the menus.
*/
#include "runtime/application/interface/interface.h"
#include "runtime/application/interface/interface_hooks.h"
#include "runtime/application/application_record.h"
#include "runtime/application/documents/document_hooks.h"
#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/legacy.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using qor::ApplicationObject;

symbol *sym(const char *name) { return gensym(name); }

qor::InterfaceHooks &hooks() { return qor::interface_hooks(); }

struct WindowItem {
    object *window;
    std::string title;
};

// The items of the last listing, sorted by title.
std::vector<WindowItem> s_windowlist;

std::string menutitle(object *window) {
    symbol *title = object_attr_getsym(window, sym("title"));
    return title && title->name[0] ? title->name : "<untitled>";
}

qlong collect(object *window, void *arg) {
    if (object_attr_getlong(window, sym("listwindow")) && object_attr_getlong(window, sym("visible")))
        static_cast<std::vector<WindowItem> *>(arg)->push_back({window, menutitle(window)});
    return 0;
}

// Through the window class's own walk, so that every kind of window the
// class knows is listed.
void windowlist_traverse(qlong (*fn)(object *, void *), void *arg) {
    qorclass *windows = class_getifloaded(sym("nobox"), sym("jwind"));
    method iterate = windows ? class_method(windows, sym("iterate")) : nullptr;
    if (!iterate || iterate == method_false)
        return;
    reinterpret_cast<void *(*)(method, void *)>(reinterpret_cast<void (*)()>(iterate))(
        qor::as_method(fn), arg);
}

void qor_listwindows(ApplicationObject *, object *menu, object *command) {
    s_windowlist.clear();
    if (auto clear = hooks().jmenu_clearenums)
        clear(menu, command);
    windowlist_traverse(collect, &s_windowlist);
    std::stable_sort(s_windowlist.begin(), s_windowlist.end(),
                     [](const WindowItem &a, const WindowItem &b) { return a.title < b.title; });
    auto add = hooks().jmenu_addenum;
    auto keep = hooks().jmenuitem_setdata;
    if (!add)
        return;
    for (const WindowItem &item : s_windowlist) {
        const qlong id = add(menu, command, item.title.c_str());
        if (id && keep)
            keep(id, item.window);
    }
}

// The item id is the long at atom 1; atom 0 is the item's text.
qlong item_id(qlong argc, atom *argv) {
    return argc > 1 && atom_gettype(argv + 1) == ATOM_LONG ? atom_getlong(argv + 1) : 0;
}

// A plain message, so that the item's text and id also arrive as message
// text (a start-up file, a message box); the menu model reaches it the
// same way and reads no answer.
void qor_window(ApplicationObject *, symbol *, qlong argc, atom *argv) {
    if (const qlong id = item_id(argc, argv))
        interface_selectwindow_fromcmd(id);
}

// Windows of the whole application: each action, then the menu bar is
// told which entry ran when the command came with one.
void window_action(symbol *s, qlong argc, atom *argv) {
    if (s == sym("closeall")) {
        qorclass *windows = class_getifloaded(sym("nobox"), sym("jwind"));
        method closeall = windows ? class_method(windows, sym("closeall")) : nullptr;
        if (closeall && closeall != method_false)
            reinterpret_cast<void *(*)()>(reinterpret_cast<void (*)()>(closeall))();
    } else if (s == sym("showclue")) {
        if (auto show = qor::document_hooks().clue_show)
            show();
    }
    if (argc > 0)
        interface_menubar_process(atom_getlong(argv));
}

void qor_windowcommand(ApplicationObject *, symbol *s, qlong argc, atom *argv) {
    window_action(s, argc, argv);
}

} // namespace

namespace qor {

void application_addwindowmessages(qorclass *c) {
    for (const char *name : {"window", "subwindow", "subwindow2"})
        class_addmethod(c, as_method(qor_window), name, ATOM_GIMME, 0);
    for (const char *name :
         {"closeall", "minimizeall", "bringalltofront"})
        class_addmethod(c, as_method(qor_windowcommand), name, ATOM_GIMME, 0);
}

void application_addwindowlisting(qorclass *c) {
    class_addmethod(c, as_method(qor_listwindows), "listwindows", ATOM_CANT, 0);
}

void application_addwindowhides(qorclass *c) {
    for (const char *name : {"hidesubs", "qorwindow"})
        class_addmethod(c, as_method(qor_windowcommand), name, ATOM_GIMME, 0);
}

void application_addclue(qorclass *c) {
    class_addmethod(c, as_method(qor_windowcommand), "showclue", ATOM_GIMME, 0);
}

} // namespace qor

extern "C" {

void interface_selectwindow_fromcmd(qlong id) {
    auto data = hooks().jmenuitem_getdata;
    object *window = data ? data(id) : nullptr;
    if (window) {
        object *platform = nullptr;
        if (zgetfn(window, sym("getwind")))
            platform = static_cast<object *>(object_method(window, sym("getwind")));
        if (platform) {
            if (OptionKeyDown())
                object_method(window, sym("movetomainscreen"));
            object_method(window, sym("bringtofront"));
        }
    }
    interface_menubar_process(id);
}

void interface_menubar_process(qlong id) {
    auto index = hooks().jmenuitem_getindex;
    const qlong at = index ? index(id) : 0;
    object *bar = sym("menubar")->thing;
    if (at > 0 && bar)
        object_method_long(bar, sym("windowmenuindex"), at, nullptr);
}

} // extern "C"
