/*
** parameters/windows/param_hub_window.cpp
** The Parameters window ("param_hub_window"): a generated patcher holding
** a one-pixel line and the table box, owned by the hub that opened it.
** It follows its owner's "cansave" and "autosavesnapshot", sends the
** owner the toolbar's snapshot messages, searches the rows, and keeps its
** rectangle and column layout in "parameter_window.json". The patcher's
** settings go to it as values, never as message text: a translated title
** or a patcher name may hold quotes, semicolons or "@".
*/
#include "parameters/windows/param_hub_window.h"

#include "core/classes/class_record.h"
#include "dataview/command_update.h"
#include "dataview/table/table_window.h"
#include "patcher/controller/controller_edits.h"
#include "patcher/patchers/generated_patcher.h"
#include "patcher/patchers/patcher_object.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/boxtext.h"
#include "qor/class.h"
#include "qor/colors.h"
#include "qor/defer.h"
#include "qor/dictionary.h"
#include "qor/help.h"
#include "qor/jbox.h"
#include "qor/jdataview.h"
#include "qor/menu.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/post.h"
#include "qor/preferences.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/translation.h"

#include <cstdio>
#include <mutex>

namespace qor::paramwin {
namespace {

constexpr const char *kStateFile = "parameter_window.json";

qorclass *g_class = nullptr;
// Left, top, width and height, shared by the windows of this program: a closing window leaves its
// rectangle here and the next one opens with it.
double g_rect[4] = {50, 100, 1050, 300};
// Once set, g_rect in memory counts and the file's rectangle is not read again until
// window_forgetstatefile clears the flag.
bool g_file_read = false;

symbol *sym(const char *text) { return gensym(text); }

using Window = t_param_hub_window;

// Takes a null dictionary, so the result of read_file can be passed in unchecked. The result still
// belongs to d and must not be used after d is freed.
dictionary *dictionary_in(dictionary *d, const char *key) {
    object *o = nullptr;
    if (!d || !dictionary_entryisdictionary(d, sym(key)) ||
        dictionary_getdictionary(d, sym(key), &o) != QERR_NONE)
        return nullptr;
    return reinterpret_cast<dictionary *>(o);
}

// The saved rectangle, when the file holds four finite numbers with a
// size of at least one pixel.
void read_rect(dictionary *file) {
    qlong n = 0;
    atom *av = nullptr;
    if (!file || dictionary_entryisdictionary(file, sym("rect")) ||
        dictionary_getatoms(file, sym("rect"), &n, &av) != QERR_NONE || n != 4 || !av)
        return;
    // The numbers are gathered here first, so a bad third or fourth value leaves g_rect whole
    // instead of half replaced.
    double r[4];
    for (int i = 0; i < 4; i++) {
        if (atom_gettype(av + i) != ATOM_LONG && atom_gettype(av + i) != ATOM_FLOAT)
            return;
        r[i] = atom_getfloat(av + i);
        // Written as a negated range test so that NaN, which fails both comparisons, is refused
        // too. Negative positions pass.
        if (!(r[i] > -1e6 && r[i] < 1e6))
            return;
    }
    if (r[2] < 1 || r[3] < 1)
        return;
    window_setsavedrect(r);
}

// Returns null when the file can't be read; otherwise the caller frees the dictionary.
dictionary *read_file() {
    dictionary *d = nullptr;
    return preferences_readdictionary(kStateFile, &d) == QERR_NONE ? d : nullptr;
}

// Writes the rectangle from g_rect, not from the view, so a caller that wants the current one runs
// take_view_rect first. Without a table nothing is written, and the layout already in the file
// survives.
void savestate(Window *x) {
    if (!x->table)
        return;
    dictionary *d = dictionary_new();
    if (!d)
        return;
    atom rect[4];
    for (int i = 0; i < 4; i++)
        atom_setfloat(rect + i, g_rect[i]);
    dictionary_appendatoms(d, sym("rect"), 4, rect);
    // The state becomes part of d and goes with it when d is freed below, so it isn't freed
    // separately.
    if (dictionary *state = windata_getstate(x->table))
        dictionary_appenddictionary(d, sym("state"), &state->d_ob);
    preferences_writedictionary(d, kStateFile);
    object_free(d);
}

// Leaves g_rect alone unless the view gives four numbers with a positive width and height, so the
// last good rectangle is kept.
void take_view_rect(Window *x) {
    double r[4];
    if (x->view && object_attr_getdouble_array(x->view, sym("rect"), 4, r) == 4 && r[2] > 0 &&
        r[3] > 0)
        window_setsavedrect(r);
}

// Uses only the size of the view's rectangle, since boxes are placed from the patcher's origin. A
// view of 800 by 400 gives a table of 800 by 400 and a line of 800 by 1 along the top.
void layout(Window *x) {
    double r[4];
    if (!x->view || object_attr_getdouble_array(x->view, sym("rect"), 4, r) != 4)
        return;
    if (x->table) {
        const qrect at = {0, 0, r[2], r[3]};
        jbox_set_patching_rect(&x->table->b.b_ob, &at);
    }
    if (x->line) {
        const qrect at = {0, 0, r[2], 1};
        jbox_set_patching_rect(x->line, &at);
    }
}

// True only when the owner is its own hub holder. The snapshot commands and the autosave state
// depend on this test, which also covers a missing owner.
bool holds_hub(Window *x) { return x->owner && jpatcher_get_hubholder(x->owner) == x->owner; }

// Clears the pointers that match an object being freed, so later calls and window_free don't touch
// it. The patcher isn't handled here because window_notify deals with its end first.
void forget(Window *x, void *sender) {
    if (sender == x->view)
        x->view = nullptr;
    if (sender == x->owner)
        x->owner = nullptr;
    if (sender == x->table)
        x->table = nullptr;
    if (sender == x->line)
        x->line = nullptr;
}

// Receives notices from the objects the window is attached to: their end, attribute changes of the
// view and the owner, and the table's change of visibility.
void *window_notify(Window *x, symbol *, symbol *msg, void *sender, void *data) {
    if (msg == sym("free")) {
        if (sender && sender == x->patcher) {
            // The rectangle and the column state are taken while the view and the table can still
            // be reached; the detaching and clearing below would leave nothing to save.
            take_view_rect(x);
            savestate(x);
            // window_new attached the table to the hub on its own, so that link needs its own
            // detach while the table pointer is still set.
            if (x->table && x->hub)
                object_detach_byptr(x->table, x->hub);
            object_detach_byptr(x, x->patcher);
            if (x->view)
                object_detach_byptr(x, x->view);
            if (x->table)
                object_detach_byptr(x, x->table);
            // The patcher is already being freed. With this pointer cleared, the later window_free
            // doesn't free it a second time.
            x->patcher = nullptr;
            x->view = nullptr;
            x->table = nullptr;
            x->line = nullptr;
            // The patcher's views still speak to their owner while they
            // go: the window goes after them.
            defer_low(
                x, [](void *w, symbol *, short, atom *) { object_free(w); }, nullptr, 0, nullptr);
            return nullptr;
        }
        forget(x, sender);
        if (sender)
            object_detach_byptr(x, sender);
        return nullptr;
    }
    if (msg == sym("attr_modified")) {
        // Without data the name is null and matches none of the attributes below.
        auto *name = data ? static_cast<symbol *>(object_method(data, sym("getname"))) : nullptr;
        if (sender == x->view && name == sym("rect")) {
            layout(x);
        } else if (sender && sender == x->owner && name == sym("autosavesnapshot")) {
            // Passes the owner's change on as the window's own notice, the same one
            // setautosavestate sends, so a listener needs to watch only the window.
            object_notify(x, sym("updateautosavesnapshotstate"), nullptr);
        } else if (sender && sender == x->owner && name == sym("cansave")) {
            windata_setdisabled(x->table, !object_attr_getlong(x->owner, sym("cansave")));
        }
        return nullptr;
    }
    // Column choices are saved as soon as the table reports them, not just when the window closes.
    if (msg == sym("visibilitychanged") && sender && sender == x->table)
        savestate(x);
    return nullptr;
}

// ---- making ----

void put_doubles(dictionary *d, const char *key, const double *v, int n) {
    // Room for four values, so n must not exceed 4.
    atom a[4];
    for (int i = 0; i < n; i++)
        atom_setfloat(a + i, v[i]);
    dictionary_appendatoms(d, sym(key), n, a);
}

// Made from its class name, or nothing: a box of another class (a
// placeholder for a class this program lacks) is not left in the window.
object *box_of_class(object *patcher, dictionary *d, const char *classname) {
    object *box = table_window_newbox(patcher, d);
    if (box && object_classname(box) != sym(classname)) {
        object_free(box);
        return nullptr;
    }
    return box;
}

// A missing owner or name gives an empty name in the title. The translated text is the format
// string and must keep its single %s; a result longer than 1023 bytes is cut.
symbol *title_of(object *owner) {
    symbol *name = owner ? object_attr_getsym(owner, sym("name")) : nullptr;
    char text[1024];
    std::snprintf(text, sizeof text, str_tr("Parameter Objects in %s"),
                  name && name->name ? name->name : "");
    return gensym(text);
}

// Takes its rectangle from g_rect, so the saved one must be read before this is called. Returns
// null when the dictionary or the patcher can't be made.
object *make_patcher(symbol *title) {
    dictionary *settings = dictionary_new();
    if (!settings)
        return nullptr;
    const double white[4] = {1, 1, 1, 1};
    put_doubles(settings, "defrect", g_rect, 4);
    dictionary_appendsym(settings, sym("title"), title);
    put_doubles(settings, "bgcolor", white, 4);
    dictionary_appendlong(settings, sym("presentation"), 0);
    dictionary_appendlong(settings, sym("noedit"), 1);
    dictionary_appendsym(settings, sym("toolbarid"), sym("parameterwindow"));
    object *p = generated_patcher_new(settings);
    if (!p)
        return nullptr;
    jcolor_linkcolor(p, sym("inspector_background"), sym("locked_bgcolor"));
    object_attr_setchar(p, sym("locked"), 1);
    object_attr_setchar(p, sym("enablehscroll"), 0);
    object_attr_setchar(p, sym("enablevscroll"), 0);
    for (const char *what : {"nomenu", "exec"}) {
        atom a;
        atom_setsym(&a, sym(what));
        object_method_typed(p, sym("window"), 1, &a, nullptr);
    }
    return p;
}

// Either box may fail to be made, which leaves its pointer null; code that uses them has to allow
// for that. With the default rectangle the line is 1050 by 1 and the table starts at 1 with a
// height of 299. Later changes of the view's rectangle go through layout.
void make_boxes(Window *x) {
    if (dictionary *d = dictionary_new()) {
        const double r[4] = {0, 0, g_rect[2], 1};
        dictionary_appendsym(d, sym("qorclass"), sym("live.line"));
        put_doubles(d, "patching_rect", r, 4);
        x->line = box_of_class(x->patcher, d, "live.line");
        if (x->line) {
            jcolor_linkcolor(x->line, sym("toolbar_disabled_active"), sym("linecolor"));
            // Attached so that window_notify hears when the box is freed and can clear the
            // pointer.
            object_attach_byptr_register(x, x->line, sym("nobox"));
        }
    }
    if (dictionary *d = dictionary_new()) {
        const double r[4] = {0, 1, g_rect[2], g_rect[3] - 1};
        dictionary_appendsym(d, sym("qorclass"), sym("param_hub_windata"));
        put_doubles(d, "patching_rect", r, 4);
        dictionary_appendsym(d, sym("fontname"), gensym(systemfontname()));
        dictionary_appendfloat(d, sym("fontsize"), 12);
        dictionary_appendfloat(d, sym("rowheight"), 18);
        object *box = box_of_class(x->patcher, d, "param_hub_windata");
        x->table = reinterpret_cast<t_param_hub_windata *>(box);
        if (box) {
            object_attach_byptr_register(x, box, sym("nobox"));
            jcolor_linkcolor(box, sym("inspector_background"), sym("frgba"));
            jcolor_linkcolor(box, sym("refbar_stripe2"), sym("brgba"));
        }
    }
}

// Needs the hub as an object in the first argument. The order is fixed: rectangle, patcher, boxes,
// showing, view, saved state, and last the attachments to owner, hub and view.
void *window_new(symbol *, qlong argc, atom *argv) {
    object *hub = argc > 0 && argv && atom_gettype(argv) == ATOM_OBJ
                      ? static_cast<object *>(atom_getobj(argv))
                      : nullptr;
    if (!hub)
        return nullptr;
    dictionary *file = nullptr;
    if (!g_file_read) {
        // Set before the read, so a missing or broken file isn't tried again for the rectangle
        // when the next window opens.
        g_file_read = true;
        file = read_file();
        read_rect(file);
    }
    auto *x = static_cast<Window *>(object_alloc(g_class));
    if (!x) {
        if (file)
            object_free(file);
        return nullptr;
    }
    x->hub = hub;
    x->owner = static_cast<object *>(object_method(hub, sym("getowner")));
    x->patcher = make_patcher(title_of(x->owner));
    if (!x->patcher) {
        if (file)
            object_free(file);
        object_error(&x->ob, "could not make the Parameters window");
        object_free(x);
        return nullptr;
    }
    object_attach_byptr_register(x, x->patcher, sym("nobox"));
    make_boxes(x);
    object_method(x->patcher, sym("vis"));
    // Asked for after "vis", which puts the patcher on screen. A null view is accepted here and in
    // the functions that use it.
    x->view = jpatcher_get_firstview(x->patcher);
    // Makes the window the view's owner, which is why the window has to outlive the view when the
    // patcher closes.
    if (x->view)
        object_attr_setobj(x->view, sym("owner"), &x->ob);
    if (x->table) {
        // The state of a file read for an earlier window is read again:
        // another run may have written it since.
        if (!file)
            file = read_file();
        // Without a file or a "state" entry this passes null, and the table keeps the layout it
        // was made with.
        windata_setstate(x->table, dictionary_in(file, "state"));
    }
    if (file)
        object_free(file);
    if (x->owner)
        object_attach_byptr_register(x, x->owner, sym("nobox"));
    // Here the table, not the window, listens to the hub. Both window_notify and window_free undo
    // this link.
    if (x->table)
        object_attach_byptr_register(x->table, hub, sym("nobox"));
    // Attached only now, so rectangle changes during the set-up above don't reach window_notify.
    if (x->view)
        object_attach_byptr_register(x, x->view, sym("nobox"));
    return x;
}

// Runs after the patcher has closed, when the pointers are already null, but also when the window
// is freed first or its patcher could not be made. In the second case it takes the patcher down
// itself.
void window_free(Window *x) {
    if (x->table && x->hub)
        object_detach_byptr(x->table, x->hub);
    for (object *o : {x->owner, x->view, reinterpret_cast<object *>(x->table), x->line})
        if (o)
            object_detach_byptr(x, o);
    x->owner = x->view = x->line = nullptr;
    x->table = nullptr;
    if (object *p = x->patcher) {
        // Detached before it is freed, so the patcher's "free" notice doesn't come back to
        // window_notify in the middle of this function, and no second free of the window is
        // queued.
        object_detach_byptr(x, p);
        x->patcher = nullptr;
        object_free(p);
    }
}

// ---- messages ----

void *getviewer(Window *x) { return x->table; }
void *getpatcherview(Window *x) { return x->view; }

// Goes through the exported function, so rows sent by message get the same "cansave" check and
// repaint as rows added by a direct call.
void *addsomerows(Window *x, qlong count, object **records) {
    param_hub_window_addsomerows(x, count, records);
    return nullptr;
}

void *performsearch(Window *x, const char *text) {
    windata_search(x->table, x->hub, text);
    return nullptr;
}

void *updatecommand(Window *x, object *command, qlong *handled) {
    return controller_updatecommand(&x->ob, command, handled);
}

// The answer travels as 0 or 1 in the pointer itself and must not be dereferenced. It is 0 when
// the owner isn't its own hub holder.
void *getautosavestate(Window *x) {
    const qlong on = holds_hub(x) ? object_attr_getlong(x->owner, sym("autosavesnapshot")) : 0;
    return reinterpret_cast<void *>(on ? qlong{1} : qlong{0});
}

// As the snapshot window: an undoable edit through the owner's controller,
// and the attribute itself when the controller could not name the owner.
void setautosavestate(Window *x, qlong on) {
    if (!holds_hub(x))
        return;
    // Reduced to 0 or 1 so the comparison below holds: for 5 the attribute should read back as 1,
    // not 5.
    const qlong want = on ? 1 : 0;
    if (object *c = jpatcher_get_controller(x->owner))
        jpatchercontroller_autosavesnapshot(c, x->owner, want);
    if (object_attr_getlong(x->owner, sym("autosavesnapshot")) != want)
        object_attr_setlong(x->owner, sym("autosavesnapshot"), want);
    // Sent even if the value was already the wanted one, so a listener can bring its display in
    // line after the call.
    object_notify(x, sym("updateautosavesnapshotstate"), nullptr);
}

// ---- commands ----

qlong always(Window *, symbol *) { return 1; }
qlong en_holds(Window *x, symbol *) { return holds_hub(x) ? 1 : 0; }
// Asks the owner only after holds_hub has shown that there is one.
qlong en_restore(Window *x, symbol *) {
    return holds_hub(x) && object_method(x->owner, sym("restoreenabled")) ? 1 : 0;
}

// One handler per message text. The test repeats the one the enablers make, since a command may
// arrive after the owner has gone; -1 reports that nothing was sent.
template <const char *Message> qlong send_owner(Window *x, symbol *, void *, void *, void *) {
    if (!holds_hub(x))
        return -1;
    object_method(x->owner, sym(Message));
    return 1;
}

// For commands that exist only for their enabler: running them does nothing and reports success.
qlong cmd_nothing(Window *, symbol *, void *, void *, void *) { return 1; }

// Named arrays because a string literal can't be a template argument; send_owner needs an object
// with static storage.
constexpr char kSnapshot[] = "snapshot";
constexpr char kRestore[] = "restore";
constexpr char kBackToDefault[] = "backtodefault";

void window_make_class() {
    qorclass *c = class_new("param_hub_window", as_method(window_new), as_method(window_free),
                            sizeof(Window), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    const struct {
        const char *name;
        method m;
    } messages[] = {
        {"notify", as_method(window_notify)},
        {"getviewer", as_method(getviewer)},
        {"getpatcherview", as_method(getpatcherview)},
        {"addsomerows", as_method(addsomerows)},
        {"performsearch", as_method(performsearch)},
        {"updatecommand", as_method(updatecommand)},
        {"getautosavesnapshotstate", as_method(getautosavestate)},
        {"setautosavesnapshotstate", as_method(setautosavestate)},
    };
    // Registered as ATOM_CANT because these methods take raw C arguments, such as pointers, and
    // not atoms.
    for (const auto &m : messages)
        class_addmethod(c, m.m, m.name, ATOM_CANT, 0);
    const struct {
        const char *name;
        method fn, enabler;
    } commands[] = {
        {"snapshotpatcher", as_method(send_owner<kSnapshot>), as_method(en_holds)},
        {"restorepatchersnapshot", as_method(send_owner<kRestore>), as_method(en_restore)},
        {"backtodefault", as_method(send_owner<kBackToDefault>), as_method(en_holds)},
        {"sidebarsearchbarenabler", as_method(cmd_nothing), as_method(always)},
        {"autosavesnapshotenabler", as_method(cmd_nothing), as_method(always)},
    };
    // The command's name and the message it sends differ: "restorepatchersnapshot" sends the owner
    // "restore".
    for (const auto &cmd : commands)
        class_addcommand(c, cmd.fn, cmd.enabler, nullptr, sym(cmd.name));
    class_register(sym("nobox"), c);
    g_class = c;
}

} // namespace

void window_savedrect(double rect[4]) {
    for (int i = 0; i < 4; i++)
        rect[i] = g_rect[i];
}

// Copies without checking; read_rect and take_view_rect test their values before they call it.
void window_setsavedrect(const double rect[4]) {
    for (int i = 0; i < 4; i++)
        g_rect[i] = rect[i];
}

// The next window opened takes its rectangle from the file again, in place of the one held in
// memory.
void window_forgetstatefile() { g_file_read = false; }

// The rectangle only changes g_rect, so it shows in the next window opened, while the state is
// applied to the given table at once. The file stays the caller's to free.
void window_applyfile(dictionary *file, t_param_hub_windata *table) {
    read_rect(file);
    windata_setstate(table, dictionary_in(file, "state"));
}

} // namespace qor::paramwin

extern "C" {

void param_hub_window_initclass(void) {
    static std::once_flag once;
    std::call_once(once, [] {
        // The table's class comes first because the window makes its table box by that class name.
        qor::paramwin::windata_initclass();
        qor::paramwin::window_make_class();
    });
}

object *param_hub_window_new(object *hub) {
    if (!hub)
        return nullptr;
    // Registers the classes on first use, so a caller needn't have done it before asking for a
    // window.
    param_hub_window_initclass();
    atom a;
    atom_setobj(&a, hub);
    return static_cast<object *>(object_new_typed(gensym("nobox"), gensym("param_hub_window"), 1, &a));
}

void param_hub_window_addsomerows(t_param_hub_window *x, qlong count, object **records) {
    if (!x || !x->table)
        return;
    // A window without an owner counts as able to save, so its table stays enabled.
    const bool cansave = !x->owner || object_attr_getlong(x->owner, gensym("cansave"));
    qor::paramwin::windata_setdisabled(x->table, !cansave);
    qor::paramwin::windata_addsomerows(x->table, count, records);
    // The table lays its header out once it is shown, after the rows came:
    // it is drawn whole once that is done, or the rows' first place would
    // stay on the screen under the header.
    defer_low(
        x,
        [](void *w, symbol *, short, atom *) {
            auto *window = static_cast<t_param_hub_window *>(w);
            // Checked again because the table may have been freed between the request and this
            // deferred call.
            if (window->table && window->table->dv)
                jdataview_repaintforview(window->table->dv, window->view);
        },
        nullptr, 0, nullptr);
}

} // extern "C"
