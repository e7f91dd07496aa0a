/*
** objects/menubar/menubar.cpp
** The "menubar" object: a patch's own menu bar, shown in place of the
** program's by "int" 1 and taken down by "int" 0. Each menu reports the
** number of the item chosen in it from an outlet of its own (menu 1 the
** leftmost); the File menu's New, Open and Save may report instead of
** doing their standard action. Its script is kept with it in the
** document, and a double click edits it.
*/
#include "objects/objects_entries.h"
#include "objects/menubar/menubar_record.h"

#include "windows/dialogs/jdialog.h"
#include "windows/menus/jmenu.h"

#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/binbuf.h"
#include "qor/class.h"
#include "qor/defer.h"
#include "qor/inout.h"
#include "qor/jbox.h"
#include "qor/legacy.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/patcher.h"
#include "qor/post.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace qor::menubar {

namespace {

// Keeps a set of menus described by script lines sent to "#X", swaps them in for the program's
// bar, and turns choices into outlet numbers. The receiver reports each choice through
// menubar_notify, which looks up the item or falls back to the program's standard action. Showing
// and restoring on request are deferred, while editing the script takes the bar down, rebuilds the
// menus by evaluating the text, and shows them again if they were up. "#X" is a shared binding, so
// the code that sets it must also take care to let go of it.
qorclass *s_class = nullptr;

symbol *sym(const char *s) { return gensym(s); }
symbol *pound_x() { return sym("#X"); }

// Returns the settings to their defaults, both for a new object and before an edited script is
// evaluated. For open, newitem and saveas, 0 means that the standard action is carried out.
void reset(MenuBar *x) {
    x->about = sym("About Qor");
    x->open = x->newitem = x->saveas = 0;
    x->close = 1;
    x->reading = x->read = 0;
}

void *menubar_new(qlong count, qlong options) {
    auto *x = static_cast<MenuBar *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    // Any count is accepted and forced into the range from kMinMenus to kMaxMenus, so a missing or
    // negative argument yields the smallest bar.
    x->count = count < kMinMenus ? kMinMenus : count > kMaxMenus ? kMaxMenus : count;
    x->options = options;
    reset(x);
    static const char *const titles[] = {"Application", "File", "Edit", "Window"};
    // All kMaxMenus records are prepared, not just the first count, because menubar_free deletes
    // the items of every record. Only the outlets are limited to count.
    for (qlong i = 0; i < kMaxMenus; ++i) {
        MenuRecord &m = x->menus[i];
        m.items = new std::vector<MbItem *>;
        // The File and Edit menus have fixed names; each other menu gets a unique one, so two
        // objects do not share it.
        m.name = i + 1 == kFileMenu   ? sym("customfilemenu")
                 : i + 1 == kEditMenu ? sym("customeditmenu")
                                      : symbol_unique();
        m.title = i < kMinMenus ? sym(titles[i]) : nullptr;
    }
    // Outlets are made from the right: menu 1 ends up leftmost.
    for (qlong i = x->count; i-- > 0;)
        x->menus[i].outlet = outlet_new(x, "int");
    // From here on, script lines addressed to "#X" reach this object.
    pound_x()->thing = &x->ob;
    return x;
}

// A document read without the script's "end", or an object deleted before
// it, would leave "#X" naming freed memory.
void menubar_free(MenuBar *x) {
    // The bar comes down first, while the menus it shows still exist.
    restore(x);
    // Another object may have taken over "#X" since, and its binding must be left alone.
    if (pound_x()->thing == &x->ob)
        pound_x()->thing = nullptr;
    // Must precede the loop below, which deletes the vectors that list the items.
    menus_clear(x);
    for (MenuRecord &m : x->menus)
        delete m.items;
}

// These two wrappers have the parameters that a deferred call passes, and ignore all but the
// object.
void show_later(MenuBar *x, symbol *, short, atom *) { show(x); }
void restore_later(MenuBar *x, symbol *, short, atom *) { restore(x); }

void menubar_int(MenuBar *x, qlong n) {
    // The bar is not changed inside the message itself but from the low-priority queue, so the
    // call returns before anything is shown or taken down.
    defer_low(x, reinterpret_cast<deferfn>(n ? show_later : restore_later), nullptr, 0, nullptr);
}

// A nonzero k is the number to report from the File menu's outlet in place of the standard Open; 0
// brings the standard action back. The newitem setting works the same way.
void menubar_open(MenuBar *x, qlong k) { x->open = k; }
void menubar_newitem(MenuBar *x, qlong k) { x->newitem = k; }
// One number serves two commands: with k = 5, Save As reports 5 and Save reports 4.
void menubar_saveas(MenuBar *x, qlong k) { x->saveas = k; }
void menubar_closeitem(MenuBar *x) { x->close = 1; }

void menubar_checkitem(MenuBar *x, qlong m, qlong k, qlong state) {
    // A menu number that model_menu cannot resolve is ignored without a message; refresh follows
    // only when an item was addressed.
    if (t_jmenu *menu = model_menu(x, m)) {
        jmenu_checkitem(menu, k, state);
        refresh(x);
    }
}

void menubar_enableitem(MenuBar *x, qlong m, qlong k, qlong state) {
    if (t_jmenu *menu = model_menu(x, m)) {
        jmenu_enableitem(menu, k, state);
        refresh(x);
    }
}

void menubar_markitem(MenuBar *x, symbol *, qlong, atom *) {
    object_post(&x->ob, "markitem no longer supported");
}

// Menus are numbered from 1 here, while the records start at 0. A menu above count has no outlet
// to use, so its value is dropped.
void send_out(MenuBar *x, qlong menu, qlong value) {
    if (menu >= 1 && menu <= x->count && x->menus[menu - 1].outlet)
        outlet_int(static_cast<outlet *>(x->menus[menu - 1].outlet), value);
}

// Reaches the program through the object bound to "qor", and does nothing while that name is
// unbound.
void to_application(const char *message) {
    if (object *app = sym("qor")->thing)
        object_method_typed(app, sym(message), 0, nullptr, nullptr);
}

// The target window is asked for the object it belongs to, and the command goes there. With no
// window or no owner the command is dropped.
void to_front_document(const char *message) {
    object *window = jmenu_gettargetwind();
    object *owner = window ? static_cast<object *>(object_method(window, sym("getassoc"))) : nullptr;
    if (owner)
        object_method(owner, sym(message));
}

void menubar_notify(MenuBar *x, symbol *, symbol *message, void *, void *data) {
    // The receiver passes a pointer to the value, not the value itself; a null pointer reads as 0.
    const qlong value = data ? *static_cast<qlong *>(data) : 0;
    if (message == sym("itemchosen")) {
        // The value is an item id, and the table turns it into a menu and an item number. The
        // stored menu counts from 0, so an item with menu 2 is sent from the outlet of menu 3.
        // Unknown ids are ignored.
        if (x->table)
            if (auto found = x->table->find(value); found != x->table->end())
                send_out(x, found->second->menu + 1, found->second->number);
    } else if (message == sym("customabout")) {
        send_out(x, 1, 1);
    } else if (message == sym("customnew")) {
        // The program's own File > New sends "newpatcher".
        x->newitem ? send_out(x, kFileMenu, x->newitem) : to_application("newpatcher");
    } else if (message == sym("customopen")) {
        x->open ? send_out(x, kFileMenu, x->open) : to_application("jopen");
    } else if (message == sym("customsaveas")) {
        x->saveas ? send_out(x, kFileMenu, x->saveas) : to_front_document("windsaveas");
    } else if (message == sym("customsave")) {
        x->saveas ? send_out(x, kFileMenu, x->saveas - 1) : to_front_document("windsave");
    } else if (message == sym("backtoqor")) {
        // The bar being taken down is carrying out this very choice.
        defer_low(x, reinterpret_cast<deferfn>(restore_later), nullptr, 0, nullptr);
    } else if (message == sym("windowmenuindex")) {
        send_out(x, kWindowMenu, value);
    }
}

// Gives the current menus as script text for the editor, or an empty string if any step fails. The
// buffer and the handle are both released here.
std::string script_text(MenuBar *x) {
    binbuf *b = binbuf_new();
    std::string text;
    if (!b)
        return text;
    save_script(x, b, false);
    handle h = sysmem_newhandle(0);
    qlong size = 0;
    if (h && binbuf_totext(b, h, &size) == QERR_NONE && size > 0)
        text.assign(*h, static_cast<size_t>(size));
    if (h)
        sysmem_freehandle(h);
    object_free(b);
    // The editor is given newlines wherever the text had carriage returns.
    for (char &c : text)
        if (c == '\r')
            c = '\n';
    return text;
}

// Only the lines addressed to "#X" of typed text: a line to any other
// receiver ("qor quit", a "send" name) is refused, not carried out.
binbuf *script_lines(MenuBar *x, binbuf *typed) {
    binbuf *kept = binbuf_new();
    qlong type = 0, value = 0, line = 1;
    atom a;
    std::vector<atom> atoms;
    bool more = true;
    while (kept && more) {
        // The flag is tested after the line is handled, so a final line without a semicolon is
        // still kept or refused before the loop ends.
        more = binbuf_getatom(typed, &type, &value, &a) == 0;
        if (more && a.a_type != ATOM_SEMI) {
            atoms.push_back(a);
            continue;
        }
        if (!atoms.empty()) {
            if (atom_gettype(&atoms[0]) == ATOM_SYM && atom_getsym(&atoms[0]) == pound_x())
                binbuf_insert(kept, nullptr, static_cast<qlong>(atoms.size()), atoms.data());
            else
                object_error(&x->ob, "menubar script: line %ld is not a #X line, left out",
                             static_cast<long>(line));
        }
        atoms.clear();
        // Empty lines count too, so the number in the error matches the semicolons in the typed
        // text.
        line++;
    }
    return kept;
}

// The edited script replaces the menus: taken down while they change.
void apply_script(MenuBar *x, const char *text) {
    binbuf *typed = binbuf_new();
    binbuf *b = nullptr;
    handle h = sysmem_newhandle(0);
    const qlong length = static_cast<qlong>(std::strlen(text));
    // The steps run in order and stop at the first failure. The menus are touched only after all
    // have succeeded, so unreadable text leaves the old bar as it was.
    if (typed && h && sysmem_ptrandhand(text, h, length) == QERR_NONE &&
        binbuf_text(typed, h, length) == QERR_NONE && (b = script_lines(x, typed))) {
        // Must be read before restore takes the bar down, or the last step could not tell whether
        // to show it again.
        const bool shown = x->active;
        restore(x);
        menus_clear(x);
        reset(x);
        // The edited lines are evaluated with "#X" pointing here. Afterwards the former binding
        // returns only if "#X" still names this object, so a change made by the script itself
        // stands.
        object *former = pound_x()->thing;
        pound_x()->thing = &x->ob;
        binbuf_eval(b, 0, nullptr, nullptr);
        if (pound_x()->thing == &x->ob)
            pound_x()->thing = former;
        if (shown)
            show(x);
    } else {
        object_error(&x->ob, "menubar script: the text can't be read");
    }
    if (h)
        sysmem_freehandle(h);
    if (b)
        object_free(b);
    if (typed)
        object_free(typed);
}

void menubar_dblclick(MenuBar *x) {
    void *box = nullptr;
    // An object without a box has no place to open the editor, so the double click does nothing.
    if (object_obex_lookup(x, sym("#B"), &box) != QERR_NONE || !box)
        return;
    object *patcher = jbox_get_patcher(static_cast<object *>(box));
    object *view = patcher ? jpatcher_get_firstview(patcher) : nullptr;
    char *result = nullptr;
    // The temporary string from script_text lives until this condition has been evaluated, which
    // covers the whole dialog call. Only a return of 0 together with a result applies the text.
    if (jdialog_boxeditorwindow(static_cast<object *>(box), view, "menubar script",
                                script_text(x).c_str(), 0, &result) == 0 &&
        result) {
        apply_script(x, result);
    }
    // The result belongs to this function and is freed even when the dialog's return value means
    // it is not applied.
    if (result)
        sysmem_freeptr(result);
}

void menubar_save(MenuBar *x, binbuf *b) {
    if (b)
        save_script(x, b, true);
}

void menubar_assist(MenuBar *x, void *, qlong io, qlong index, char *s) {
    if (!s)
        return;
    if (io == 1)
        std::snprintf(s, 512, "1 Enables Menus, 0 Disables Menus");
    else if (io == 2 && index >= 0 && index < x->count) {
        // An untitled menu is named by its position counted from 1: outlet index 5 reads "Menu 6".
        if (symbol *title = x->menus[index].title)
            std::snprintf(s, 512, "%s Menu Item Index Chosen", title->name);
        else
            std::snprintf(s, 512, "Menu %ld Item Index Chosen", static_cast<long>(index + 1));
    }
}

} // namespace

void make_class() {
    qorclass *c = class_new("menubar", as_method(menubar_new), as_method(menubar_free),
                            sizeof(MenuBar), nullptr, ATOM_DEFLONG, ATOM_DEFLONG, 0);
    if (!c)
        return;
    // The lookup of "#B" in menubar_dblclick goes through this obex field, so its offset has to be
    // registered with the class.
    class_obexoffset_set(c, offsetof(MenuBar, obex));
    script_addmethods(c);
    class_addmethod(c, as_method(menubar_int), "int", ATOM_LONG, 0);
    class_addmethod(c, as_method(menubar_open), "open", ATOM_LONG, 0);
    class_addmethod(c, as_method(menubar_newitem), "newitem", ATOM_LONG, 0);
    class_addmethod(c, as_method(menubar_saveas), "saveas", ATOM_LONG, 0);
    class_addmethod(c, as_method(menubar_closeitem), "closeitem", 0);
    class_addmethod(c, as_method(menubar_checkitem), "checkitem", ATOM_LONG, ATOM_LONG, ATOM_LONG,
                    0);
    class_addmethod(c, as_method(menubar_enableitem), "enableitem", ATOM_LONG, ATOM_LONG,
                    ATOM_LONG, 0);
    class_addmethod(c, as_method(menubar_markitem), "markitem", ATOM_GIMME, 0);
    class_addmethod(c, as_method(menubar_dblclick), "dblclick", ATOM_CANT, 0);
    class_addmethod(c, as_method(menubar_save), "save", ATOM_CANT, 0);
    class_addmethod(c, as_method(menubar_notify), "notify", ATOM_CANT, 0);
    class_addmethod(c, as_method(menubar_assist), "assist", ATOM_CANT, 0);
    class_register(sym("box"), c);
    // Set only on success, so a failed attempt leaves it null and a later menubar_initclass tries
    // again.
    s_class = c;
    // The receiver is set up along with the class, so that choices can be delivered by the time a
    // bar is shown.
    receiver_initclass();
}

} // namespace qor::menubar

void menubar_initclass() {
    if (!qor::menubar::s_class)
        qor::menubar::make_class();
}
