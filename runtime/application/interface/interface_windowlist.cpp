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

void free_windowlist(std::vector<t_windowitem *> &items) {
    for (t_windowitem *item : items)
        object_free(item);
    items.clear();
}

qlong collect(object *window, void *arg) {
    if (object_attr_getlong(window, sym("listwindow")) && object_attr_getlong(window, sym("visible")))
        if (t_windowitem *item = windowitem_new(window, nullptr))
            static_cast<std::vector<t_windowitem *> *>(arg)->push_back(item);
    return 0;
}

std::string menutitle(t_windowitem *item) {
    std::string title(windowitem_makemenutitle(item, nullptr, 0), '\0');
    windowitem_makemenutitle(item, title.data(), title.size() + 1);
    return title;
}

// The listed visible windows sorted by title; the menu keeps each
// entry's window, so the entries go once the menu is filled.
void qor_listwindows(ApplicationObject *, object *menu, object *command) {
    if (auto clear = hooks().jmenu_clearenums)
        clear(menu, command);
    std::vector<t_windowitem *> items;
    windowlist_traverse(collect, &items);
    std::stable_sort(items.begin(), items.end(), [](t_windowitem *a, t_windowitem *b) {
        return windowitem_comparetitles(a, b) < 0;
    });
    auto add = hooks().jmenu_addenum;
    auto keep = hooks().jmenuitem_setdata;
    for (t_windowitem *item : items) {
        const qlong id = add ? add(menu, command, menutitle(item).c_str()) : 0;
        if (id && keep)
            keep(id, item->window);
    }
    free_windowlist(items);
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
        // A view also writes its window through an out-argument: give it one.
        object *out = nullptr;
        if (zgetfn(window, sym("getwind")))
            platform = static_cast<object *>(object_method(window, sym("getwind"), &out));
        if (out)
            platform = out;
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
