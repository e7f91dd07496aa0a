/*
** parameters/banks/param_banks_window.cpp
** The bank window ("param_banks_window"): a generated patcher holding the
** bank table, owned by the hub that opened it. It keeps its own copies of
** the banks as rows, made again from the hub's list and from the editing
** controller's notices; passes the table's edits to the hub; and adds and
** removes banks from its toolbar. Its rectangle is kept for the next bank
** window of the run. The patcher's settings go to it as values, never as
** message text: a device's name may hold quotes, semicolons or "@".
*/
#include "parameters/banks/param_banks_window.h"

#include "core/classes/class_record.h"
#include "dataview/command_update.h"
#include "dataview/table/table_window.h"
#include "patcher/patchers/generated_patcher.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/defer.h"
#include "qor/dictionary.h"
#include "qor/jbox.h"
#include "qor/jdataview.h"
#include "qor/message.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/patcher.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/translation.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace qor::bankwin {
namespace {

using Window = t_param_banks_window;
using Rows = std::vector<std::unique_ptr<param_bank>>;

// Null until window_make_class has registered the class. window_new allocates from it, so
// param_banks_init has to run before the first window is made.
qorclass *g_class = nullptr;
// Left, top, width and height. window_notify overwrites it when a window's patcher goes, and
// make_patcher reads it for the next one, so the value lasts for this process only.
double g_rect[4] = {50, 100, 1050, 300};

symbol *sym(const char *text) { return gensym(text); }

// No object, no name and an empty name all give null, so title_of can move on to its next choice
// with one test.
symbol *named(object *o) {
    symbol *s = o ? object_attr_getsym(o, sym("name")) : nullptr;
    return s && s->name[0] ? s : nullptr;
}

// The patcher's name is tried first, then the device's, then "[unknown]". The hub is not tested
// here: window_new has checked its class before calling.
symbol *title_of(object *hub) {
    param_hub *h = hub_record(hub);
    symbol *name = named(h->patcher);
    if (!name)
        name = named(h->plugdevice);
    char text[1024];
    std::snprintf(text, sizeof text, str_tr("Parameter Banks in %s"),
                  name ? name->name : "[unknown]");
    return gensym(text);
}

// The atoms stand in a fixed array, so n must not exceed 4. The rectangles and colours passed here
// fill it exactly.
void put_doubles(dictionary *d, const char *key, const double *v, int n) {
    atom a[4];
    for (int i = 0; i < n; i++)
        atom_setfloat(a + i, v[i]);
    dictionary_appendatoms(d, sym(key), n, a);
}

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
    dictionary_appendsym(settings, sym("toolbarid"), sym("parameterbankswindow"));
    object *p = generated_patcher_new(settings);
    if (!p)
        return nullptr;
    object_attr_setchar(p, sym("locked"), 1);
    // Scrolling is off because layout keeps the table at the full size of the view.
    object_attr_setchar(p, sym("enablehscroll"), 0);
    object_attr_setchar(p, sym("enablevscroll"), 0);
    for (const char *what : {"nomenu", "exec"}) {
        atom a;
        atom_setsym(&a, sym(what));
        object_method_typed(p, sym("window"), 1, &a, nullptr);
    }
    return p;
}

t_param_banks_windata *make_table(object *patcher) {
    dictionary *d = dictionary_new();
    if (!d)
        return nullptr;
    // Only the size is taken from g_rect, since the table sits at the patcher's origin: 50, 100,
    // 1050, 300 gives 0, 0, 1050, 300. Later changes of size come through layout.
    const double r[4] = {0, 0, g_rect[2], g_rect[3]};
    const double select[4] = {0.57, 0.54, 0.31, 1};
    dictionary_appendsym(d, sym("qorclass"), sym("param_banks_windata"));
    put_doubles(d, "patching_rect", r, 4);
    dictionary_appendsym(d, sym("fontname"), sym("Arial"));
    dictionary_appendfloat(d, sym("fontsize"), 12);
    dictionary_appendfloat(d, sym("rowheight"), 18);
    put_doubles(d, "selectcolor", select, 4);
    object *box = table_window_newbox(patcher, d);
    // The cast below holds only for a box of this class, so a box of another class is freed and
    // counts as a failure.
    if (box && object_classname(box) != sym("param_banks_windata")) {
        object_free(box);
        return nullptr;
    }
    return reinterpret_cast<t_param_banks_windata *>(box);
}

// Runs some time after show_rows has returned. window_notify may have cleared x->table by then, so
// the pointers are tested again here.
void repaint_later(void *w, symbol *, short, atom *) {
    auto *x = static_cast<Window *>(w);
    if (x->table && x->table->dv)
        jdataview_repaintforview(x->table->dv, x->view);
}

// The common last step of addsomerows, newbank, deletebank and editbank. The caller has already
// emptied the dataview and changed the rows; this numbers them again and hands them to the table.
void show_rows(Window *x) {
    // Indices follow list positions: a controller's insert or delete moves
    // the banks after it before the hub's refresh comes.
    for (size_t i = 0; i < x->rows->size(); i++)
        (*x->rows)[i]->index = qlong(i);
    windata_setrows(x->table, x);
    // The table lays its header out once it is shown, after the rows came:
    // it is drawn whole once that is done.
    defer_low(x, repaint_later, nullptr, 0, nullptr);
}

// Called when the view's "rect" changes. The view's position is dropped and only its size used, as
// the table's rectangle is relative to the patcher.
void layout(Window *x) {
    double r[4];
    if (!x->view || !x->table || object_attr_getdouble_array(x->view, sym("rect"), 4, r) != 4)
        return;
    const qrect at = {0, 0, r[2], r[3]};
    jbox_set_patching_rect(&x->table->b.b_ob, &at);
}

// Takes one atom, the hub object, and refuses anything else. The class test matters because
// hub_record is used on this pointer from here on.
void *window_new(symbol *, qlong argc, atom *argv) {
    object *hub = argc > 0 && argv && atom_gettype(argv) == ATOM_OBJ
                      ? static_cast<object *>(atom_getobj(argv))
                      : nullptr;
    if (!hub || object_classname(hub) != sym("param_hub"))
        return nullptr;
    auto *x = static_cast<Window *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    x->hub = hub;
    // Made before the patcher, so that the row methods find a list to work on even while it is
    // empty.
    x->rows = new Rows();
    x->patcher = make_patcher(title_of(hub));
    if (!x->patcher) {
        object_error(&x->ob, "could not make the bank window");
        object_free(x);
        return nullptr;
    }
    // Attaching is what brings the patcher's "free" to window_notify, where the rectangle is saved
    // and this window's own end is arranged.
    object_attach_byptr_register(x, x->patcher, sym("nobox"));
    x->table = make_table(x->patcher);
    if (x->table)
        object_attach_byptr_register(x, x->table, sym("nobox"));
    object_method(x->patcher, sym("vis"));
    // Asked for only after "vis" has shown the patcher.
    x->view = jpatcher_get_firstview(x->patcher);
    if (x->table) {
        object_attr_setobj(x->table, sym("owner"), &x->ob);
        // Asked again of the table the view made: banks are removed several
        // at a time.
        if (x->table->dv)
            jdataview_setcanselectmultiple(x->table->dv, 1);
    }
    if (x->view) {
        object_attr_setobj(x->view, sym("owner"), &x->ob);
        object_attach_byptr_register(x, x->view, sym("nobox"));
    }
    object_attach_byptr_register(x, hub, sym("nobox"));
    return x;
}

void window_free(Window *x) {
    // Detached before the patcher is freed, so that the going of the view and the table sends no
    // notice back into a half-freed window.
    for (object *o : {x->hub, x->view, reinterpret_cast<object *>(x->table)})
        if (o)
            object_detach_byptr(x, o);
    x->hub = x->view = nullptr;
    x->table = nullptr;
    if (object *p = x->patcher) {
        object_detach_byptr(x, p);
        // The field is cleared before the free, so nothing reached from object_free finds a
        // patcher that is going.
        x->patcher = nullptr;
        object_free(p);
    }
    // The rows go after the patcher: the table's row references are pointers to these copies, as
    // selected shows, and the table goes with its patcher.
    delete x->rows;
    x->rows = nullptr;
}

void free_later(void *w, symbol *, short, atom *) { object_free(w); }

// The row an edit was sent from shows the bank as the hub stored it, in
// place: a second edit before the hub's refresh starts from the first.
void take_applied(Window *x, const param_bank *sent) {
    std::vector<param_bank> *banks = x->hub ? hub_record(x->hub)->banks : nullptr;
    if (!sent || !banks || sent->index < 0)
        return;
    const size_t at = size_t(sent->index);
    // Tested against both lists, whose lengths can differ until the hub's refresh. The record is
    // overwritten, not replaced, so its address stays the same and the table needs a repaint but
    // no clearing.
    if (at < banks->size() && at < x->rows->size()) {
        *(*x->rows)[at] = (*banks)[at];
        if (x->table && x->table->dv)
            jdataview_repaintforview(x->table->dv, x->view);
    }
}

// The table reports edits, the view its changes of size, and any attached object its end. The
// patcher and the hub are tested ahead of the general "free" branch because losing either of them
// ends the window too.
void *window_notify(Window *x, symbol *, symbol *msg, void *sender, void *data) {
    if (msg == sym("bankschanged") && sender && sender == x->table) {
        // Passed on before take_applied, which reads the hub's list: the edit has to be stored
        // there by the time this call returns.
        object_notify(x, sym("bankschanged"), data);
        take_applied(x, static_cast<const param_bank *>(data));
    } else if (msg == sym("free") && sender && sender == x->patcher) {
        double r[4];
        // The rectangle is kept only if the view still exists and has a real size. A window closed
        // at 80, 120 with size 900 by 400 makes the next one open there.
        if (x->view && object_attr_getdouble_array(x->view, sym("rect"), 4, r) == 4 && r[2] > 0 &&
            r[3] > 0)
            std::copy(r, r + 4, g_rect);
        object_detach_byptr(x, x->patcher);
        for (object *o : {x->view, reinterpret_cast<object *>(x->table)})
            if (o)
                object_detach_byptr(x, o);
        // With the patcher's field null, window_free will not free it a second time when
        // free_later runs.
        x->patcher = x->view = nullptr;
        x->table = nullptr;
        // The patcher's views still speak to their owner while they go:
        // the window goes after them.
        defer_low(x, free_later, nullptr, 0, nullptr);
    } else if (msg == sym("free") && sender && sender == x->hub) {
        object_detach_byptr(x, x->hub);
        // Cleared first so that window_free does not detach from the dying hub again. The window
        // is freed at once here, and its patcher with it.
        x->hub = nullptr;
        object_free(x);
    } else if (msg == sym("free") && sender) {
        // The view or the table can go before the window. Their fields turn null, and the methods
        // that use them test for that.
        if (sender == x->view)
            x->view = nullptr;
        if (sender == x->table)
            x->table = nullptr;
        object_detach_byptr(x, sender);
    } else if (msg == sym("attr_modified") && sender && sender == x->view) {
        auto *name = data ? static_cast<symbol *>(object_method(data, sym("getname"))) : nullptr;
        if (name == sym("rect"))
            layout(x);
    }
    return nullptr;
}

// ---- rows ----

std::unique_ptr<param_bank> copy_of(const param_bank *b) {
    return std::make_unique<param_bank>(*b);
}

void *addsomerows(Window *x, std::vector<param_bank> *banks) {
    // The new copies are built first and swapped in below. The old ones then sit in this local
    // list and are freed on return, after the table has its new rows. A null list empties the
    // window.
    Rows fresh;
    if (banks)
        for (const param_bank &b : *banks)
            fresh.push_back(copy_of(&b));
    // The table lets the old copies go before they are freed.
    if (x->table && x->table->dv)
        jdataview_clear(x->table->dv);
    x->rows->swap(fresh);
    show_rows(x);
    return nullptr;
}

void *clear(Window *x) {
    // The table drops its row references before the copies they point to are freed.
    if (x->table && x->table->dv)
        jdataview_clear(x->table->dv);
    x->rows->clear();
    return nullptr;
}

void *newbank(Window *x, qlong position, const param_bank *b) {
    // A position equal to the row count is accepted and appends: with 3 rows, 0 to 3 are valid.
    // Anything else is ignored.
    if (!b || position < 0 || position > qlong(x->rows->size()))
        return nullptr;
    if (x->table && x->table->dv)
        jdataview_clear(x->table->dv);
    x->rows->insert(x->rows->begin() + position, copy_of(b));
    show_rows(x);
    return nullptr;
}

void *deletebank(Window *x, qlong position) {
    if (position < 0 || position >= qlong(x->rows->size()))
        return nullptr;
    // Cleared before the erase, which frees the copy that the table's row points to.
    if (x->table && x->table->dv)
        jdataview_clear(x->table->dv);
    x->rows->erase(x->rows->begin() + position);
    show_rows(x);
    return nullptr;
}

void *editbank(Window *x, qlong position, const param_bank *b) {
    if (!b || position < 0 || position >= qlong(x->rows->size()))
        return nullptr;
    // Unlike take_applied, this puts a new record in the row and frees the old one, so the table
    // must let go of its rows first.
    if (x->table && x->table->dv)
        jdataview_clear(x->table->dv);
    (*x->rows)[size_t(position)] = copy_of(b);
    show_rows(x);
    return nullptr;
}

void *getviewer(Window *x) { return x->table; }
// Null once the view has gone; param_banks_showbankswindow tests for that.
void *getpatcherview(Window *x) { return x->view; }

void *updatecommand(Window *x, object *command, qlong *handled) {
    return controller_updatecommand(&x->ob, command, handled);
}

// ---- commands ----

// The selected banks' indices, read from the rows now.
std::vector<qlong> selected(Window *x) {
    std::vector<qlong> out;
    t_jdataview *dv = x->table ? x->table->dv : nullptr;
    const qlong n = dv ? jdataview_selectedrowcount(dv) : 0;
    // The array belongs to this function and is freed below, while the rows it lists stay with the
    // window. Only indices are returned, so the result outlives any change to the rows.
    t_rowref *rows = n > 0 ? jdataview_getselectedrowsforview(dv, nullptr) : nullptr;
    for (qlong i = 0; rows && i < n; i++)
        if (rows[i])
            out.push_back(static_cast<param_bank *>(rows[i])->index);
    if (rows)
        sysmem_freeptr(rows);
    return out;
}

qlong cmd_addbank(Window *x, symbol *, void *, void *, void *) {
    if (!x->hub)
        return -1;
    std::vector<qlong> sel = selected(x);
    // The new bank goes right after the first selected row returned: bank 2 selected gives 3. With
    // no selection, -1 makes newbank_impl append at the end.
    const qlong at = sel.empty() ? -1 : sel.front() + 1;
    // The name is an empty symbol and not null, because newbank_impl refuses a null name. A count
    // of 0 leaves all eight slots empty.
    object_method(x->hub, sym("newbank"), x, at, sym(""), qlong(0), nullptr);
    return 1;
}

// Each selected bank goes, last first, so that no delete moves a bank
// still to be deleted.
qlong cmd_removebank(Window *x, symbol *, void *, void *, void *) {
    if (!x->hub)
        return -1;
    std::vector<qlong> sel = selected(x);
    std::sort(sel.begin(), sel.end(), [](qlong a, qlong b) { return a > b; });
    // unique only drops neighbours, so it needs the sort above. An index sent twice would also
    // delete the bank that had moved up into its place. Banks 1, 3 and 4 are sent as 4, 3, 1.
    sel.erase(std::unique(sel.begin(), sel.end()), sel.end());
    for (qlong index : sel)
        object_method(x->hub, sym("deletebank"), x, index);
    return 1;
}

// The first view of the patcher the hub sits in, or null if the hub is gone or its patcher is not
// a "jpatcher". Undo and redo are then disabled.
object *owner_view(Window *x) {
    object *owner = x->hub ? hub_record(x->hub)->patcher : nullptr;
    return owner && object_classname(owner) == sym("jpatcher") ? jpatcher_get_firstview(owner)
                                                                : nullptr;
}

// Undo and redo are carried out by the owning patcher's view, not by this window. The command is
// tested again here, as its state may have changed since en_owner was asked; -1 means it was not
// run.
template <const char *Command> qlong cmd_owner(Window *x, symbol *, void *, void *, void *) {
    object *view = owner_view(x);
    if (!view || !object_commandenabled(view, sym(Command)))
        return -1;
    object_method(view, sym(Command));
    return 1;
}

template <const char *Command> qlong en_owner(Window *x, symbol *) {
    object *view = owner_view(x);
    return view && object_commandenabled(view, sym(Command)) ? 1 : 0;
}

qlong always(Window *, symbol *) { return 1; }
qlong has_selection(Window *x, symbol *) {
    return x->table && x->table->dv && jdataview_selectedrowcount(x->table->dv) > 0 ? 1 : 0;
}

// Named arrays, because a string literal cannot be a template argument.
constexpr char kUndo[] = "undo";
constexpr char kRedo[] = "redo";

void window_make_class() {
    qorclass *c = class_new("param_banks_window", as_method(window_new), as_method(window_free),
                            sizeof(Window), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    // The hub sends these messages by name, through tell_window, bankschanged_step and
    // param_banks_showbankswindow, so a name changed here must be changed there too.
    const struct {
        const char *name;
        method m;
    } messages[] = {
        {"notify", as_method(window_notify)},
        {"addsomerows", as_method(addsomerows)},
        {"clear", as_method(clear)},
        {"newbank", as_method(newbank)},
        {"deletebank", as_method(deletebank)},
        {"editbank", as_method(editbank)},
        {"getviewer", as_method(getviewer)},
        {"getpatcherview", as_method(getpatcherview)},
        {"updatecommand", as_method(updatecommand)},
    };
    for (const auto &m : messages)
        class_addmethod(c, m.m, m.name, ATOM_CANT, 0);
    const struct {
        const char *name;
        method fn, enabler;
    } commands[] = {
        {"addbank", as_method(cmd_addbank), as_method(always)},
        {"removebank", as_method(cmd_removebank), as_method(has_selection)},
        {"undo", as_method(cmd_owner<kUndo>), as_method(en_owner<kUndo>)},
        {"redo", as_method(cmd_owner<kRedo>), as_method(en_owner<kRedo>)},
    };
    for (const auto &cmd : commands)
        class_addcommand(c, cmd.fn, cmd.enabler, nullptr, sym(cmd.name));
    // param_banks_showbankswindow makes the window by this same namespace and class name.
    class_register(sym("nobox"), c);
    g_class = c;
}

} // namespace

void window_savedrect(double rect[4]) { std::copy(g_rect, g_rect + 4, rect); }

} // namespace qor::bankwin

extern "C" {

void param_banks_init(void) {
    // Called before each new window, but the classes are registered once. The table's class is
    // needed too, since make_table asks for its box by class name.
    static std::once_flag once;
    std::call_once(once, [] {
        qor::bankwin::windata_initclass();
        qor::bankwin::window_make_class();
    });
}

} // extern "C"
