/*
** windows/clue/clue_object.cpp
** The clue window object: the one "jclue" of the process, owning a
** generated patcher with two comment boxes in a floating window. Closing
** the window frees the patcher, and with it the object; the next show
** builds both again where the last window was.
*/
#include "windows/clue/clue_window.h"

#include "core/attributes/attr_answer.h"
#include "core/classes/class_record.h"
#include "patcher/notify/patcher_notify.h"
#include "patcher/patchers/generated_patcher.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/boxtext.h"
#include "qor/class.h"
#include "qor/colors.h"
#include "qor/defer.h"
#include "qor/dictionary.h"
#include "qor/help.h"
#include "qor/jbox.h"
#include "qor/legacy.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/preferences.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/translation.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <mutex>

// Builds and shows a small floating window with a headline box above a text box, and answers its
// place, texts and colours. jclue_show makes the single t_jclue when needed and defers
// jclue_listentoview, which attaches the object to the window's view. From then on jclue_notify
// reacts to that view: a new rectangle lays the text out again, and hiding stores the place in
// s_jclue_defrect. When the patcher is freed the object goes too. jclue_new registers the class
// before it makes an object.
uint8_t g_clue_startupwind = 0;

namespace {

qorclass *s_jclue_class = nullptr;
t_jclue *s_jclue_instance = nullptr;
// Where the next window opens, as x, y, width and height. It is written when the view hides or
// when the preference is set, and read when jclue_new makes a patcher.
qrect s_jclue_defrect = {200, 200, 140, 300};
jrgba s_jclue_system_bgcolor = {250 / 255.0, 1.0, 206 / 255.0, 1.0};
jrgba s_jclue_user_bgcolor = {1.0, 227 / 255.0, 167 / 255.0, 1.0};
jrgba s_jclue_textcolor = {0, 0, 0, 1};
std::once_flag s_once;

symbol *sym(const char *name) { return gensym(name); }

constexpr auto put_doubles = qor::generated_put_floats;

void put_color(dictionary *d, const char *key, const jrgba &c) {
    put_doubles(d, key, {c.red, c.green, c.blue, c.alpha});
}

constexpr auto window_message = qor::generated_window_message;

// Tries three ways in turn: a plain attach, an attach that looks up the server's registration in
// "nobox", and last a registration under a unique name followed by a plain attach. Notifications
// from the patcher and the view depend on this.
void attach_registered(void *client, object *server) {
    if (object_attach_byptr(client, server) == QERR_NONE)
        return;
    if (object_attach_byptr_register(client, server, sym("nobox")) != QERR_NONE) {
        object_register_unique(sym("nobox"), symbol_unique(), server);
        object_attach_byptr(client, server);
    }
}

// One comment box from its entries; the patcher keeps the dictionary.
object *add_comment(object *patcher, const qrect &r, bool bold) {
    dictionary *box = dictionary_new();
    if (!box)
        return nullptr;
    dictionary_appendsym(box, sym("qorclass"), sym("comment"));
    put_doubles(box, "patching_rect", {r.x, r.y, r.width, r.height});
    dictionary_appendsym(box, sym("fontname"), sym(systemfontname()));
    dictionary_appendfloat(box, sym("fontsize"), 12.76);
    if (bold)
        dictionary_appendlong(box, sym("fontface"), 1);
    // Alpha 0 leaves the box transparent, so the background colour of the window shows through
    // behind the text.
    put_doubles(box, "bgcolor", {1, 1, 1, 0});
    object *made = qor::generated_box_new(patcher, box);
    if (made)
        object_attr_setdouble_array(made, sym("textcolor"), 4, &s_jclue_textcolor.red);
    return made;
}

// Answers the empty symbol for a null box, a failed query or a value that is not a symbol, so
// callers need no null check. The atoms that a successful query hands over are freed here, after
// the symbol was taken out.
symbol *box_text(object *box) {
    qlong ac = 0;
    atom *av = nullptr;
    symbol *text = sym("");
    if (box && object_attr_getvalueof(box, sym("text"), &ac, &av) == QERR_NONE) {
        if (ac > 0 && atom_gettype(av) == ATOM_SYM)
            text = atom_getsym(av);
        sysmem_freeptr(av);
    }
    return text;
}

void read_theme_colors() {
    jcolor_getcolor(sym("clue_system_background"), &s_jclue_system_bgcolor, nullptr);
    jcolor_getcolor(sym("clue_user_background"), &s_jclue_user_bgcolor, nullptr);
    jcolor_getcolor(sym("clue_text"), &s_jclue_textcolor, nullptr);
}

void define_preferences() {
    static bool defined = false;
    // The flag is set only once the preferences class exists. Until then nothing is defined, and
    // the next jclue_initclass tries again.
    if (defined || !preferences_class())
        return;
    defined = true;
    preferences_define("cluewindow_rect", "atom", "Clue Window Location", "rect", "Clue", 0,
                       qor::as_method(jclue_attr_getrect), qor::as_method(jclue_attr_setrect),
                       PREFERENCES_FLAG_INVISIBLE);
    preferences_defineoption("cluewindow_startup", "Clue Window at Startup", "Clue",
                             reinterpret_cast<char *>(&g_clue_startupwind), nullptr,
                             PREFERENCES_FLAG_INVISIBLE);
}

void forget_view(t_jclue *x) {
    // Does nothing without a view, so jclue_notify and jclue_free can both call it. Clearing
    // c_listening lets jclue_listentoview attach again later.
    if (!x->c_view)
        return;
    object_detach_byptr(x, x->c_view);
    x->c_view = nullptr;
    x->c_listening = 0;
}

// The view hid: its place is kept; closing by hand turns the start-up
// window off, quitting does not.
void view_visibility(t_jclue *x) {
    if (object_attr_getlong(x->c_view, sym("visible"))) {
        g_clue_startupwind = 1;
        return;
    }
    // Fills four doubles beginning at x, so qrect must keep x, y, width and height together in
    // that order. jclue_attr_getrect relies on the same layout.
    object_attr_getdouble_array(x->c_view, sym("rect"), 4, &s_jclue_defrect.x);
    object *app = sym("qor")->thing;
    if (!app || !object_attr_getlong(app, sym("quitting")))
        g_clue_startupwind = 0;
}

void jclue_notify(t_jclue *x, symbol *, symbol *msg, void *sender, void *data) {
    // c_patcher is cleared before object_free, because jclue_free runs from there and would
    // otherwise free the dying patcher a second time. jclue_free also clears the shared instance,
    // which makes the next jclue_show build a new object. x is gone afterwards, hence the return.
    if (msg == sym("free") && sender == x->c_patcher) {
        object_detach_byptr(x, x->c_patcher);
        x->c_patcher = nullptr;
        forget_view(x);
        x->c_headbox = x->c_textbox = nullptr;
        object_free(x);
        return;
    }
    // c_view is null until jclue_listentoview has run, so changes to the view's attributes before
    // that are ignored.
    if (msg != sym("attr_modified") || !x->c_view || sender != x->c_view || !data)
        return;
    auto *name = static_cast<symbol *>(object_method(data, sym("getname")));
    if (name == sym("rect"))
        jclue_resizetext(x);
    else if (name == sym("visible"))
        view_visibility(x);
}

void jclue_updatelookandfeel(t_jclue *x) {
    for (object *box : {x->c_headbox, x->c_textbox})
        if (box)
            object_attr_setsym(box, sym("fontname"), sym(systemfontname()));
}

// The window's owner has no commands of its own: every one is disabled.
void *jclue_updatecommand(t_jclue *, symbol *, qlong *flag) {
    if (flag)
        *flag = 1;
    return nullptr;
}

void *jclue_new_instance(symbol *, qlong, atom *) {
    return object_alloc(s_jclue_class);
}

void make_class() {
    qorclass *c = class_new("jclue", qor::as_method(jclue_new_instance), qor::as_method(jclue_free),
                            sizeof(t_jclue), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    class_addmethod(c, qor::as_method(jclue_notify), "notify", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(jclue_updatelookandfeel), "updatelookandfeel", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(jclue_updatecommand), "updatecommand", ATOM_CANT, 0);
    class_addattr(c, attr_offset_new(sym("headline"), sym("symbol"), 0,
                                     qor::as_method(jclue_attrget_headline),
                                     qor::as_method(jclue_attrset_headline), 0));
    class_addattr(c, attr_offset_new(sym("text"), sym("symbol"), 0, qor::as_method(jclue_attrget_text),
                                     qor::as_method(jclue_attrset_text), 0));
    class_register(sym("nobox"), c);
    s_jclue_class = c;
    qor::jclue_maketable();
    jclue_parsejsonstrings();
    read_theme_colors();
    // Installed along with the class, and so once, to free a window that is still open at
    // quitting.
    quittask_install(jclue_shutdown, nullptr);
}

} // namespace

extern "C" {

void jclue_initclass(void) {
    // The class is made once even if several threads arrive together. The preferences stay outside
    // the once block because they may have to wait for their own class and need another try.
    std::call_once(s_once, make_class);
    define_preferences();
}

object *jclue_makepatcher(t_jclue *x, const qrect *r) {
    // Settings go in as values: a translated title with blanks stays one.
    dictionary *settings = dictionary_new();
    if (!settings)
        return nullptr;
    put_doubles(settings, "defrect", {r->x, r->y, r->width, r->height});
    put_doubles(settings, "rect", {r->x, r->y, r->width, r->height});
    dictionary_appendsym(settings, sym("title"), gensym_tr("Clue"));
    put_color(settings, "bgcolor", s_jclue_system_bgcolor);
    dictionary_appendlong(settings, sym("presentation"), 0);
    dictionary_appendlong(settings, sym("noedit"), 1);
    dictionary_appendsym(settings, sym("toolbarid"), sym(""));
    object *p = qor::generated_patcher_new(settings);
    if (!p)
        return nullptr;
    object_attr_setchar(p, sym("locked"), 1);
    jpatcher_set_bgcolor(p, &s_jclue_system_bgcolor);
    object_attr_setchar(p, sym("enablehscroll"), 0);
    object_attr_setchar(p, sym("enablevscroll"), 0);
    // Attached before the window is opened by "exec", so that jclue_notify can hear of the
    // patcher's end from the start.
    attach_registered(x, p);
    window_message(p, {"flags", "float"});
    // Windows here carry their own menu bar, which a hint window this
    // narrow has no room for.
    window_message(p, {"nomenu"});
    window_message(p, {"exec"});
    object_method(p, sym("noedit"));
    return p;
}

void jclue_makeobjects(t_jclue *x, object *patcher) {
    qrect r{};
    jpatcher_get_rect(patcher, &r);
    x->c_headbox = add_comment(patcher, {0, 0, r.width, 18}, true);
    x->c_textbox = add_comment(patcher, {0, 20, r.width, r.height - 18}, false);
    // The text box fills the window below the headline whatever its text:
    // it is never edited, so it need not fit itself to each new text only
    // to be laid out to the window's height again.
    if (x->c_textbox)
        if (object *field = jbox_get_textfield(x->c_textbox))
            object_attr_setlong(field, sym("editwhenunlocked"), 0);
}

t_jclue *jclue_new(void) {
    jclue_initclass();
    if (!s_jclue_class)
        return nullptr;
    auto *x = static_cast<t_jclue *>(object_new(sym("nobox"), sym("jclue")));
    if (!x)
        return nullptr;
    x->c_listening = x->c_usertext = 0;
    x->c_view = nullptr;
    // May be null; the object is still answered, and jclue_show then returns without showing
    // anything.
    x->c_patcher = jclue_makepatcher(x, &s_jclue_defrect);
    if (x->c_patcher)
        jclue_makeobjects(x, x->c_patcher);
    return x;
}

void jclue_free(t_jclue *x) {
    forget_view(x);
    // The patcher is still here when the object is freed first, as in jclue_shutdown. Clearing the
    // field and detaching before object_free keeps the patcher's "free" message from starting a
    // second free of x. When the patcher went first, jclue_notify has already cleared the field
    // and this block is skipped.
    if (object *p = x->c_patcher) {
        x->c_patcher = nullptr;
        object_detach_byptr(x, p);
        object_free(p);
    }
    if (s_jclue_instance == x)
        s_jclue_instance = nullptr;
}

void jclue_listentoview(t_jclue *x, symbol *, qlong, atom *) {
    // This runs deferred, so x may have been freed since. It is compared with the shared instance
    // before any of its fields is read, and c_listening keeps a second queued call from attaching
    // twice.
    if (x != s_jclue_instance || !x->c_patcher || x->c_listening)
        return;
    x->c_view = jpatcher_get_firstview(x->c_patcher);
    if (!x->c_view)
        return;
    attach_registered(x, x->c_view);
    x->c_listening = 1;
    jclue_resizetext(x);
}

void jclue_show(void) {
    if (!s_jclue_instance)
        s_jclue_instance = jclue_new();
    t_jclue *x = s_jclue_instance;
    if (!x || !x->c_patcher)
        return;
    object *app = sym("qor")->thing;
    // The active window is noted before "vis" and brought back to the front below, so that showing
    // the clue window does not leave it in front of the user's work.
    auto *front = app ? static_cast<object *>(object_attr_getobj(app, sym("activewindow"))) : nullptr;
    object_method(x->c_patcher, sym("vis"));
    // The patcher is told "imbed" once for each object, not at every show.
    if (!x->c_announced) {
        jpatcher_patchernotify(x->c_patcher, sym("imbed"));
        x->c_announced = 1;
    }
    object *view = jpatcher_get_firstview(x->c_patcher);
    if (front)
        object_method(front, sym("bringtofront"));
    if (view) {
        object_attr_setobj(view, sym("owner"), x);
        object_attr_setchar(view, sym("listwindow"), 0);
    }
    // Listening starts later from the queue; the view's changes during this call do not reach
    // jclue_notify on the first show.
    if (!x->c_listening)
        defer_low(x, reinterpret_cast<deferfn>(jclue_listentoview), nullptr, 0, nullptr);
    qor::jclue_rewrite();
    g_clue_startupwind = 1;
}

void jclue_shutdown(void *) {
    if (t_jclue *x = s_jclue_instance) {
        // Cleared before the free, so anything that asks for the instance while the object goes
        // finds null.
        s_jclue_instance = nullptr;
        object_free(x);
    }
}

qerr jclue_attr_getrect(void *, object *, qlong *argc, atom **argv) {
    // The stored place is the fallback; when a window exists, the rectangle of its view overwrites
    // it, so a place not yet stored by hiding is answered too.
    qrect r = s_jclue_defrect;
    if (t_jclue *x = s_jclue_instance; x && x->c_patcher)
        if (object *view = jpatcher_get_firstview(x->c_patcher))
            object_attr_getdouble_array(view, sym("rect"), 4, &r.x);
    const double values[4] = {r.x, r.y, r.width, r.height};
    return qor::attr_answer_doubles(argc, argv, 4, values);
}

qerr jclue_attr_setrect(void *, object *, qlong argc, atom *argv) {
    if (argc < 4 || !argv)
        return QERR_GENERIC;
    double v[4];
    // All four numbers are checked before anything is stored, so a refused call leaves the old
    // place as it was. Width and height are raised to at least 50: 10, 20, 30, 400 is kept as 10,
    // 20, 50, 400. A window that is already open is not moved.
    for (int i = 0; i < 4; ++i) {
        v[i] = atom_getfloat(argv + i);
        if (!std::isfinite(v[i]))
            return QERR_GENERIC;
    }
    s_jclue_defrect = {v[0], v[1], std::max(v[2], 50.0), std::max(v[3], 50.0)};
    return QERR_NONE;
}

qerr jclue_attrget_headline(t_jclue *x, object *, qlong *argc, atom **argv) {
    return qor::attr_answer_sym(argc, argv, box_text(x ? x->c_headbox : nullptr));
}

qerr jclue_attrget_text(t_jclue *x, object *, qlong *argc, atom **argv) {
    return qor::attr_answer_sym(argc, argv, box_text(x ? x->c_textbox : nullptr));
}

// Both attributes can be read but not set from outside: the setters refuse whatever they are
// given.
qerr jclue_attrset_headline(t_jclue *, object *, qlong, atom *) { return QERR_GENERIC; }
qerr jclue_attrset_text(t_jclue *, object *, qlong, atom *) { return QERR_GENERIC; }

} // extern "C"

namespace qor {

t_jclue *jclue_instance() { return s_jclue_instance; }

void jclue_background(bool usertext, jrgba *color) {
    *color = usertext ? s_jclue_user_bgcolor : s_jclue_system_bgcolor;
}

bool jclue_startupwanted() {
    // Once the class exists the flag in memory is current. Before that the option may not be
    // defined yet, so the stored preference is read directly, and a missing one counts as no.
    if (s_jclue_class)
        return g_clue_startupwind != 0;
    atom restored;
    return preferences_getatomforkey("cluewindow_startup", &restored) == QERR_NONE &&
           atom_getlong(&restored) != 0;
}

} // namespace qor
