/*
** objects/web/jweb.cpp
** The "jweb" box: a web page in a patcher. Its class, attributes and
** messages: reading URLs and files, stepping its own history, the Edit
** menu's commands and the find bar's, drops. Its views and painting are
** in jweb_views.cpp, the page's reports in jweb_reports.cpp.
*/
#include "objects/web/jweb.h"
#include "objects/web/jweb_record.h"
#include "objects/web/my_web_component.h"
#include "objects/web/qor_web.h"

#include "boxes/base/box_from_dictionary.h"
#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/defer.h"
#include "qor/filedialog.h"
#include "qor/inout.h"
#include "qor/jdrag.h"
#include "qor/locatefile.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/systhread.h"
#include "qor/translation.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace {

using qor::as_method;

// Turns messages, attribute changes and drops into page loads and commands for the box's web
// components. The "read" message, the url attribute and files all go through jweb_read, which
// defers to jweb_doread; that records the address and either navigates the components or keeps it
// as pending while there are none. History steps call jweb_doread directly. The action field says
// which command is running and returns to JWEB_NONE afterwards, so code called in between can tell
// a history step from a new page.
qorclass *g_class = nullptr;
// The box-class flags, and those its record is made with.
constexpr qlong kClassFlags = 0x102800;
// Passed for each box made, while kClassFlags goes to jbox_initclass; the two values are not
// interchangeable.
constexpr qlong kBoxFlags = 323;

symbol *sym(const char *s) { return gensym(s); }
symbol *empty() { return gensym(""); }

// The symbol fields start as the empty symbol rather than null, so their names can be read at
// once. Only pending_url starts null, as no address is waiting yet.
void init(jbox *b) {
    auto *x = reinterpret_cast<Jweb *>(b);
    x->outlet = nullptr;
    x->url = x->shown_url = x->title = empty();
    x->components = new (std::nothrow) std::vector<MyWebComponent *>();
    x->action = JWEB_NONE;
    x->scrollbars = x->res_report = x->autosize = 0;
    x->margin_x = x->margin_y = 0;
    jweb_history_setup(&x->history);
    x->prev_url = x->prev_title = empty();
    x->pending_url = nullptr;
    x->patcher_title = 0;
    x->patcher_title_prefix = empty();
    x->enablefind = 0;
    x->find_view = nullptr;
    x->find_text = nullptr;
    x->port = 0;
    x->attached_view = nullptr;
    x->outlet = c_outlet_new(x, nullptr);
    // The box hears its own "hidden".
    object_attach_byptr_register(x, x, sym("box"));
}

void *jweb_new(symbol *, qlong argc, atom *argv) {
    return qor::box_from_dictionary(g_class, kBoxFlags, argc, argv, init);
}

// Takes the box out of everything that still points at it before its own memory goes:
// registrations first, then the components, then the find view.
void jweb_free(Jweb *x) {
    object_detach_byptr(x, x);
    if (x->attached_view)
        object_detach_byptr(x, x->attached_view);
    // The views own the components and may delete them after the box.
    for (MyWebComponent *c : *x->components)
        c->forgetBox();
    delete x->components;
    x->components = nullptr;
    jweb_history_clear(&x->history);
    // Cleared only while it still names this box: another box may have become the find master
    // since, and must keep its place.
    if (x->find_view && object_attr_getobj(x->find_view, sym("findmaster")) == &x->b.b_ob)
        object_attr_setobj(x->find_view, sym("findmaster"), nullptr);
    sysmem_freeptr(x->find_text);
    // Last, because the steps above still use the box and its fields.
    jbox_free(&x->b);
}

// Reading ----------------------------------------------------------------

void jweb_doread(Jweb *x, symbol *, qlong argc, atom *argv) {
    // A missing argument or one that is not a symbol counts as an empty address: url and title are
    // cleared, but no component navigates and the previous page's record stays.
    symbol *url = argc > 0 && argv && atom_gettype(argv) == ATOM_SYM ? atom_getsym(argv) : empty();
    // A new address asks for a history entry; one reached by back or forward is in the history
    // already, so the 0 that step put in push must stand.
    if (*url->name) {
        if (x->action != JWEB_BACK && x->action != JWEB_FORWARD)
            x->history.push = 1;
        // Saved before url and title are overwritten below. Reading B while A is shown leaves A in
        // prev_url and B in url.
        x->prev_url = x->url;
        x->prev_title = x->title;
    }
    x->url = url;
    x->title = empty();
    // With no component there is nothing to navigate, so the address waits. A later read replaces
    // it, even an empty one.
    if (x->components->empty()) {
        x->pending_url = url;
        return;
    }
    if (*url->name)
        jweb_components_navigate(x, url);
}

void jweb_doread_deferred(void *x, symbol *s, short argc, atom *argv) {
    jweb_doread(static_cast<Jweb *>(x), s, argc, argv);
}

void jweb_readfile(Jweb *x, symbol *name);

// An empty name asks the user with a file dialog; otherwise the name is used as given, cut to fit
// the buffer if too long. Either way the result becomes a URL and takes the same road as a "read"
// message. A cancelled dialog or a failed conversion leaves the current page alone.
void jweb_doreadfile(void *owner, symbol *, short argc, atom *argv) {
    auto *x = static_cast<Jweb *>(owner);
    symbol *name = argc > 0 && argv && atom_gettype(argv) == ATOM_SYM ? atom_getsym(argv) : empty();
    char full[PATH_CHARS_MAX] = "";
    if (!*name->name) {
        char file[PATH_FILENAME_MAX] = "";
        int16_t path = 0;
        uint32_t type = 0;
        if (open_dialog(file, &path, &type, nullptr, 0) != 0)
            return;
        if (path_toabsolutesystempath(path, file, full) != 0)
            return;
    } else {
        std::snprintf(full, sizeof full, "%s", name->name);
    }
    char url[PATH_CHARS_MAX];
    if (path_tourl(full, url) != 0)
        return; // not found on the search path: nothing is read
    atom a;
    atom_setsym(&a, sym(url));
    jweb_read(x, sym("read"), 1, &a);
}

// Goes through defer because an empty name opens a dialog, which should not happen in the middle
// of whatever sent the message.
void jweb_readfile(Jweb *x, symbol *name) {
    atom a;
    atom_setsym(&a, name);
    defer(x, jweb_doreadfile, sym("readfile"), 1, &a);
}

// History ----------------------------------------------------------------

void step(Jweb *x, JwebAction action) {
    // The critical region covers the whole step, so action, the history position and the push mark
    // change together for other code that enters the same region. Both leave by the same exit: no
    // return may be added in between without releasing it.
    critical_enter(nullptr);
    x->action = action;
    // With no component the loop does not run, so the history position stays where it was.
    for (size_t i = 0; i < x->components->size(); i++) {
        symbol *url = action == JWEB_BACK ? jweb_history_back(&x->history) : jweb_history_forward(&x->history);
        if (!url)
            continue; // nothing that way: the page stays
        x->history.push = 0;
        atom a;
        atom_setsym(&a, url);
        // Called directly, not through jweb_read: a deferred read could run after action is back
        // to JWEB_NONE, and jweb_doread would then push the step as a new page.
        jweb_doread(x, sym("read"), 1, &a);
    }
    x->action = JWEB_NONE;
    critical_exit(nullptr);
}

void jweb_back(Jweb *x) { step(x, JWEB_BACK); }
void jweb_forward(Jweb *x) { step(x, JWEB_FORWARD); }

void jweb_reload(Jweb *x) {
    critical_enter(nullptr);
    // Set while the components reload, so that what they call back during it can be told from a
    // new read; url and history are not touched here.
    x->action = JWEB_RELOAD;
    for (MyWebComponent *c : *x->components)
        c->reload();
    x->action = JWEB_NONE;
    critical_exit(nullptr);
}

void jweb_gethistory(Jweb *x) { jweb_history_get(&x->history, static_cast<outlet *>(x->outlet)); }
void jweb_writehistory(Jweb *x, symbol *s, qlong argc, atom *argv) {
    jweb_history_write(&x->history, &x->b.b_ob, s, argc, argv);
}
void jweb_canback(Jweb *x, char *out) { jweb_history_canback(&x->history, out); }
void jweb_canforward(Jweb *x, char *out) { jweb_history_canforward(&x->history, out); }

// Edit menu --------------------------------------------------------------

QorWeb *first_web(Jweb *x) { return x->components->empty() ? nullptr : x->components->front()->web(); }

// Asks the first component only, however many views the box has. Without a component or its web
// object the answer is 0, which leaves the command disabled; a null out is ignored.
void answer(char *out, int (*enabler)(QorWeb *), Jweb *x) {
    if (!out)
        return;
    QorWeb *w = first_web(x);
    *out = w ? char(enabler(w)) : 0;
}

void jweb_cancut(Jweb *x, char *out) { answer(out, CanCut, x); }
void jweb_cancopy(Jweb *x, char *out) { answer(out, CanCopy, x); }
void jweb_canpaste(Jweb *x, char *out) { answer(out, CanPaste, x); }
void jweb_canselectall(Jweb *x, char *out) { answer(out, CanSelectAll, x); }

// Acts on the same first component that answer asks, so a command goes where its enabling was
// checked. Without one it does nothing.
void command(Jweb *x, void (*fn)(QorWeb *)) {
    if (QorWeb *w = first_web(x))
        fn(w);
}
void jweb_bcut(Jweb *x) { command(x, CutSelected); }
void jweb_bcopy(Jweb *x) { command(x, CopySelected); }
void jweb_bpaste(Jweb *x) { command(x, PasteSelected); }
void jweb_selectall(Jweb *x) { command(x, SelectAll); }

// Find bar ---------------------------------------------------------------

qlong jweb_showfind(Jweb *x) {
    // Drops the text of the last search, so find next and previous do nothing until
    // findtextchanged brings a new one. The return value tells the caller whether the box offers
    // finding.
    sysmem_freeptr(x->find_text);
    x->find_text = nullptr;
    return x->enablefind;
}

// The box takes over the text it is handed: it is freed at the next change, when the bar is shown
// again, or with the box. It must therefore be memory that sysmem_freeptr can release. If none is
// handed over, find_text becomes null and searching stops.
void jweb_findtextchanged(Jweb *x) {
    if (!x->find_view)
        return;
    char *text = nullptr;
    object_method(x->find_view, sym("getfindtext"), &text);
    sysmem_freeptr(x->find_text);
    x->find_text = text;
}

// Searches in every component, not just the first. Whatever action is not JWEB_FINDNEXT searches
// backwards.
void find(Jweb *x, JwebAction action) {
    if (!x->find_text)
        return;
    x->action = action;
    for (MyWebComponent *c : *x->components) {
        if (action == JWEB_FINDNEXT)
            c->searchNext(x->find_text);
        else
            c->searchPrev(x->find_text);
    }
    x->action = JWEB_NONE;
}

void jweb_findnext(Jweb *x) { find(x, JWEB_FINDNEXT); }
void jweb_findprev(Jweb *x) { find(x, JWEB_FINDPREV); }
void jweb_finddone(Jweb *x) {
    if (x->find_view)
        object_method(x->find_view, sym("finddoneclicked"));
}
// Fixed answers for the message table below: 0 to "find_enableselectall", 1 to "candropfiles".
qlong jweb_zero(Jweb *) { return 0; }
qlong jweb_one(Jweb *) { return 1; }

// Drops ------------------------------------------------------------------

qlong jweb_dropfiles(Jweb *x, object *, void *, qlong count, atom *argv) {
    // Takes exactly one file. The read is deferred, so returning 1 means the drop was accepted,
    // not that the page has loaded.
    if (count != 1 || !argv || atom_gettype(argv) != ATOM_SYM)
        return 0;
    jweb_readfile(x, atom_getsym(argv));
    return 1;
}

// Refuses the listed roles and offers a single action for the rest. The offer names "drag_drag",
// the message jweb_drag is registered under, so the two names must stay the same. The label uses
// the first item's name only.
qlong jweb_acceptsdrag(Jweb *x, _jdrag *drag, object *) {
    for (const char *role : {"patcher", "helpfile", "object", "prototype", "clipping"})
        if (jdrag_matchdragrole(drag, sym(role), 1))
            return 0;
    const char *item = jdrag_getitemstring(drag, 0, 0, nullptr);
    char label[1024];
    std::snprintf(label, sizeof label, str_tr("Load %s in web browser"), item ? item : "");
    jdrag_add(drag, &x->b.b_ob, sym("drag_drag"), label, nullptr);
    return 1;
}

// Tutorials and vignettes are dragged by bare name, so the file ending is added here: "intro" with
// the tutorial role is read as "intro.qortut.xml". Items without a string are skipped, and each of
// the others gets a read of its own.
void jweb_drag(Jweb *x, _jdrag *drag) {
    const char *suffix = jdrag_matchdragrole(drag, sym("tutorial"), 1)   ? ".qortut.xml"
                         : jdrag_matchdragrole(drag, sym("vignette"), 1) ? ".qorvig.xml"
                                                                         : "";
    const qlong count = jdrag_itemcount(drag);
    for (qlong i = 0; i < count; i++) {
        const char *item = jdrag_getitemstring(drag, i, 0, nullptr);
        if (!item)
            continue;
        jweb_readfile(x, sym((std::string(item) + suffix).c_str()));
    }
}

// Attributes -------------------------------------------------------------

qerr set_url(Jweb *x, void *, qlong argc, atom *argv) {
    // Does not write the field itself: jweb_doread sets url when the read runs, so the attribute
    // may still hold the old address just after this returns. An empty or unsuitable value is
    // ignored without an error.
    if (argc < 1 || !argv || atom_gettype(argv) != ATOM_SYM || !*atom_getsym(argv)->name)
        return QERR_NONE;
    jweb_read(x, sym("read"), 1, argv);
    return QERR_NONE;
}

// Margins are measured only on the change from off to on, before the field is set; setting 1 twice
// measures once.
qerr set_autosize(Jweb *x, void *, qlong argc, atom *argv) {
    const char on = argc > 0 && argv && atom_getlong(argv) != 0;
    if (on && !x->autosize)
        for (MyWebComponent *c : *x->components)
            jweb_measure_margins(x, c);
    x->autosize = on;
    return QERR_NONE;
}

// No argument means port 0. Components that have no web object yet are skipped and get nothing
// from here.
qerr set_port(Jweb *x, void *, qlong argc, atom *argv) {
    x->port = argc > 0 && argv ? atom_getlong(argv) : 0;
    for (MyWebComponent *c : *x->components)
        if (c->web())
            c->web()->setPort(int(x->port));
    return QERR_NONE;
}

// The value is text to be parsed into atoms: "0. 0. 320. 240." gives four numbers.
void property(qorclass *c, const char *attr, const char *name, const char *type, const char *value) {
    class_attr_addattr_parse(c, sym(attr), sym(name), sym(type), 0, value);
}

// Passed as a ready atom instead of parsed text, so a label with spaces, such as "Report Resource
// Loading", stays one symbol.
void property_sym(qorclass *c, const char *attr, const char *name, symbol *value) {
    atom a;
    atom_setsym(&a, value);
    class_attr_addattr_atoms(c, sym(attr), sym(name), sym("symbol"), 0, 1, &a);
}

// Without a setter, a new value goes straight into the field at offset, so type must match the
// field's size: "char" for a char, "long" for a qlong.
void add_attr(qorclass *c, const char *name, const char *type, size_t offset, method setter = nullptr) {
    class_addattr(c, attr_offset_new(sym(name), sym(type), 0, nullptr, setter, qlong(offset)));
}

// Each attribute passed here is also marked to be saved; a null category leaves that property
// unset.
void shown(qorclass *c, const char *name, const char *label, const char *category, bool onoff, bool basic) {
    property_sym(c, name, "label", gensym_tr(label));
    if (category)
        property_sym(c, name, "category", gensym_tr(category));
    if (onoff)
        property_sym(c, name, "style", sym("onoff"));
    if (basic)
        property(c, name, "basic", "long", "1");
    property(c, name, "save", "long", "1");
}

void add_attributes(qorclass *c) {
    add_attr(c, "autosize", "char", offsetof(Jweb, autosize), as_method(set_autosize));
    shown(c, "autosize", "Autosize to Containing View", "Appearance", true, true);
    add_attr(c, "scrollbars", "char", offsetof(Jweb, scrollbars));
    shown(c, "scrollbars", "Enable Scrollbars", "Appearance", true, true);
    add_attr(c, "res_report", "char", offsetof(Jweb, res_report));
    shown(c, "res_report", "Report Resource Loading", nullptr, true, false);
    add_attr(c, "url", "symbol", offsetof(Jweb, url), as_method(set_url));
    shown(c, "url", "Current URL", nullptr, false, true);
    add_attr(c, "patcher_title", "char", offsetof(Jweb, patcher_title));
    add_attr(c, "patcher_title_prefix", "symbol", offsetof(Jweb, patcher_title_prefix));
    add_attr(c, "enablefind", "char", offsetof(Jweb, enablefind));
    // Pages read it as QorScript.port.
    add_attr(c, "port", "long", offsetof(Jweb, port), as_method(set_port));
    // These four do not go through shown, so they get neither a label nor the save mark.
    for (const char *hidden : {"patcher_title", "patcher_title_prefix", "enablefind", "port"})
        property(c, hidden, "invisible", "long", "1");
    property(c, "ignoreclick", "invisible", "long", "1");
    property(c, "patching_rect", "default", "float64", "0. 0. 320. 240.");
}

void make_class() {
    qorclass *c = class_new("jweb", as_method(jweb_new), as_method(jweb_free), qlong(sizeof(Jweb)), nullptr,
                            ATOM_GIMME, 0);
    if (!c)
        return;
    c->c_flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, kClassFlags);
    class_addmethod(c, as_method(jweb_read), "read", ATOM_GIMME, 0);
    class_addmethod(c, as_method(jweb_readfile), "readfile", ATOM_DEFSYM, 0);
    class_addmethod(c, as_method(jweb_back), "back", 0);
    class_addmethod(c, as_method(jweb_forward), "forward", 0);
    class_addmethod(c, as_method(jweb_reload), "reload", 0);
    class_addmethod(c, as_method(jweb_gethistory), "gethistory", 0);
    class_addmethod(c, as_method(jweb_writehistory), "writehistory", ATOM_GIMME, 0);
    struct Cant {
        const char *name;
        method fn;
    };
    // Registered as ATOM_CANT, so arguments are not type-checked: each function's parameters must
    // match what the sender of that message passes.
    const Cant cants[] = {
        {"canback", as_method(jweb_canback)},
        {"canforward", as_method(jweb_canforward)},
        {"cancut", as_method(jweb_cancut)},
        {"cancopy", as_method(jweb_cancopy)},
        {"canpaste", as_method(jweb_canpaste)},
        {"canselectall", as_method(jweb_canselectall)},
        {"bcut", as_method(jweb_bcut)},
        {"bcopy", as_method(jweb_bcopy)},
        {"bpaste", as_method(jweb_bpaste)},
        {"selectall", as_method(jweb_selectall)},
        {"showfind", as_method(jweb_showfind)},
        {"findtextchanged", as_method(jweb_findtextchanged)},
        {"findnextclicked", as_method(jweb_findnext)},
        {"findreturnkeypressed", as_method(jweb_findnext)},
        {"findprevclicked", as_method(jweb_findprev)},
        {"finddoneclicked", as_method(jweb_finddone)},
        {"find_enableselectall", as_method(jweb_zero)},
        {"candropfiles", as_method(jweb_one)},
        {"dropfiles", as_method(jweb_dropfiles)},
        {"acceptsdrag_locked", as_method(jweb_acceptsdrag)},
        {"acceptsdrag_unlocked", as_method(jweb_acceptsdrag)},
        {"drag_drag", as_method(jweb_drag)},
    };
    for (const Cant &k : cants)
        class_addmethod(c, k.fn, k.name, ATOM_CANT, 0);
    jweb_views_setup(c);
    add_attributes(c);
    // Set only once registration has succeeded, since jweb_initclass takes a non-null g_class to
    // mean that the work is done.
    if (class_register(sym("box"), c) == QERR_NONE)
        g_class = c;
}

} // namespace

// Passes on at most one atom: further arguments are dropped, and a count of zero or less becomes
// none, which jweb_doread treats as an empty address.
void jweb_read(Jweb *x, symbol *s, qlong argc, atom *argv) {
    defer(x, jweb_doread_deferred, s, short(argc > 0 ? 1 : 0), argv);
}

// The same read in the shape of a deferred callback, with a void owner and a short count; it still
// passes through defer once more.
void jweb_read_later(void *x, symbol *s, short argc, atom *argv) { jweb_read(static_cast<Jweb *>(x), s, argc, argv); }

void jweb_initclass() {
    // Repeated calls return here; after a failed registration g_class is still null, so the next
    // call tries again.
    if (g_class)
        return;
    make_class();
    jweb_history_init();
}
