/*
** parameters/mapping/parameter_map_window.cpp
** The mappings window of a top-level patcher's table
** ("parameter_map_window"): a generated patcher holding a tab of source
** types, a line under it and the table box. It keeps copies of the
** table's records and shows those of one source type; the tab switches
** the type (and the type being learnt while mapping mode is on). Its
** commands remove mappings, undo and redo mapping edits, and save and
** load mapping files.
**
** The window patcher's settings go to it as values, never as message
** text, so that a patcher name with blanks, quotes or "@" stays one
** title.
*/
#include "parameters/mapping/parameter_map_window.h"

#include "core/classes/class_record.h"
#include "dataview/command_update.h"
#include "patcher/controller/controller_record.h"
#include "patcher/patchers/generated_patcher.h"
#include "patcherview/view/patcherview_object.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/boxtext.h"
#include "qor/class.h"
#include "qor/colors.h"
#include "qor/dictionary.h"
#include "qor/help.h"
#include "qor/jbox.h"
#include "qor/linklist.h"
#include "qor/menu.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/post.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/translation.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <string>

namespace qor::mapping {

namespace {

// Null until make_class succeeds; window_initclass and window_refill test it.
qorclass *g_class = nullptr;

// Left, top, width and height of a new window. The width is also the fallback in view_width while
// no view rectangle is known.
constexpr double kWindowRect[4] = {600, 100, 600, 600};
constexpr double kTabHeight = 30;
// Counts the terminating zero, so a title holds at most 255 bytes.
constexpr size_t kTitleMax = 256;

symbol *sym(const char *text) { return gensym(text); }
// The key under which a table keeps its window; table_window, free_window and window_free must use
// the same one.
symbol *window_key() { return sym("##mappingswindow##"); }

// Stores the values as one list of floats. The buffer holds four atoms, so pass no more than four
// values.
void put_doubles(dictionary *d, const char *key, std::initializer_list<double> values) {
    atom a[4];
    size_t i = 0;
    for (double v : values)
        atom_setfloat(&a[i++], v);
    dictionary_appendatoms(d, sym(key), qlong(i), a);
}

// Wraps the box description in the "box" entry that newobject_fromdictionary reads. It takes over
// inner, also on failure, so callers must not free or use it afterwards.
object *new_box(object *patcher, dictionary *inner) {
    dictionary *outer = dictionary_new();
    if (!outer) {
        object_free(inner);
        return nullptr;
    }
    dictionary_appenddictionary(outer, sym("box"), &inner->d_ob);
    object *box = newobject_fromdictionary(patcher, outer);
    object_free(outer);
    return box;
}

// The window hears the object's "free" whatever namespace holds it.
void attach(MapWindow *x, object *to, const char *space) {
    // When the first try fails, the object has no usable registration in that namespace, so it is
    // registered under a unique name and attached again.
    if (!to || object_attach_byptr_register(x, to, sym(space)) == QERR_NONE)
        return;
    object_register_unique(sym(space), symbol_unique(), to);
    object_attach_byptr_register(x, to, sym(space));
}

// Takes the field by reference and clears it, so a second call does nothing. A caller that still
// needs the object must save the pointer first.
void detach(MapWindow *x, object *&field) {
    if (field)
        object_detach_byptr(x, field);
    field = nullptr;
}

// Null when the table box could not be made, so callers test the result. The cast relies on
// make_table_box, which keeps a box only after checking its class.
MapWinData *windata(MapWindow *x) { return reinterpret_cast<MapWinData *>(x->table_box); }

// The type shown first: the one being mapped, else the keys when only
// they have mappings, else MIDI.
symbol *first_filter(MapWindow *x) {
    symbol *mapping = nullptr;
    if (parameter_map_ismapping(x->patcher, &mapping, nullptr) && mapping)
        return mapping;
    const auto &k = syms();
    if (parameter_map_mapcount_forsource(x->patcher, k.midi) == 0 &&
        parameter_map_mapcount_forsource(x->patcher, k.key) > 0)
        return k.key;
    return k.midi;
}

// Builds the window title. The name is inserted as text rather than used with a format, so a "%"
// in a patcher name has no effect, and a translation without "%s" simply lacks the name.
std::string title(object *patcher) {
    symbol *name = object_attr_getsym(patcher, sym("name"));
    std::string text = str_tr("Mappings in %s");
    if (const size_t at = text.find("%s"); at != std::string::npos)
        text.replace(at, 2, name ? name->name : "");
    if (text.size() >= kTitleMax) {
        size_t cut = kTitleMax - 1;
        // Bytes of the form 10xxxxxx continue a UTF-8 character. If byte 255 is the second byte of
        // a two-byte character, the cut moves back to 254, and resize drops the whole character.
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
            cut--; // never half a character
        text.resize(cut);
    }
    return text;
}

// Makes the patcher that holds the tab, the line and the table box. It is locked and has no scroll
// bars, because layout() fits the boxes to the view and the user isn't meant to rearrange them.
object *make_window_patcher(MapWindow *x) {
    dictionary *settings = dictionary_new();
    if (!settings)
        return nullptr;
    // White is the fallback should the colour lookup write nothing.
    jrgba bg{1, 1, 1, 1};
    jcolor_getcolor(sym("inspector_background"), &bg, nullptr);
    put_doubles(settings, "defrect", {kWindowRect[0], kWindowRect[1], kWindowRect[2], kWindowRect[3]});
    dictionary_appendsym(settings, sym("title"), gensym(title(x->patcher).c_str()));
    put_doubles(settings, "bgcolor", {bg.red, bg.green, bg.blue, bg.alpha});
    dictionary_appendlong(settings, sym("presentation"), 0);
    dictionary_appendlong(settings, sym("noedit"), 1);
    dictionary_appendsym(settings, sym("toolbarid"), sym("mappings"));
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
    // Lets window_notify clear the pointer if the patcher is freed by someone else.
    attach(x, p, "nobox");
    return p;
}

// Creates the table box below the tab strip: 30 for the strip and 570 for the table fill the
// window's height of 600. layout() adjusts this once there is a view.
void make_table_box(MapWindow *x) {
    dictionary *d = dictionary_new();
    if (!d)
        return;
    dictionary_appendsym(d, sym("qorclass"), sym("parameter_map_windata"));
    put_doubles(d, "patching_rect", {0, kTabHeight, 600, 570});
    dictionary_appendsym(d, sym("fontname"), sym("Arial"));
    dictionary_appendfloat(d, sym("fontsize"), 12.);
    dictionary_appendfloat(d, sym("rowheight"), 18.);
    put_doubles(d, "selectcolor", {0.57, 0.54, 0.31, 1.});
    object *box = new_box(x->window_patcher, d);
    // The class is checked before the pointer is kept, because windata() casts it without asking.
    // An object of another class is freed and table_box stays null.
    if (!box || object_classname(box) != sym("parameter_map_windata")) {
        if (box)
            object_free(box);
        object_error(&x->ob, "could not make the mappings table");
        return;
    }
    x->table_box = box;
    windata(x)->owner = &x->ob;
    attach(x, box, "box");
}

// What the tab shows for a source type.
const char *tab_label(symbol *type) {
    if (type == syms().midi)
        return "MIDI";
    if (type == syms().key)
        return "Keyboard";
    return type ? type->name : "";
}

void show_filter_on_tab(MapWindow *x) {
    if (!x->tab)
        return;
    symbol *label = gensym_tr(tab_label(x->filter));
    // Does nothing when the right tab is already active, so that the tab isn't told to select
    // again what it has just reported.
    if (object_attr_getsym(x->tab, sym("activetabname")) == label)
        return;
    atom a;
    atom_setsym(&a, label);
    object_method_typed(x->tab, sym("symbol"), 1, &a, nullptr);
}

// Falls back to the default width of 600 when there is no view or its rectangle has no width yet.
double view_width(MapWindow *x) {
    double r[4] = {0, 0, 0, 0};
    if (x->view && object_attr_getdouble_array(x->view, sym("rect"), 4, r) >= 4 && r[2] > 0)
        return r[2];
    return kWindowRect[2];
}

// Creates the line and the tab unless they exist already, so it can run again for a new view of
// the same patcher. It ends by setting the tab to the current filter.
void make_tab(MapWindow *x) {
    const double w = view_width(x);
    if (!x->line) {
        dictionary *d = dictionary_new();
        dictionary_appendsym(d, sym("qorclass"), sym("live.line"));
        // The line is 2 high and starts at 29, so it covers the seam between the tab strip and the
        // table at 30.
        put_doubles(d, "patching_rect", {0, kTabHeight - 1, w, 2});
        put_doubles(d, "linecolor", {0.5, 0.5, 0.5, 1.0});
        x->line = new_box(x->window_patcher, d);
        attach(x, x->line, "box");
    }
    if (!x->tab) {
        dictionary *d = dictionary_new();
        atom tabs[2];
        // The order matters: filter_for_tab takes index 0 for MIDI and index 1 for keys.
        atom_setsym(tabs, gensym_tr("MIDI"));
        atom_setsym(tabs + 1, gensym_tr("Keyboard"));
        dictionary_appendsym(d, sym("qorclass"), sym("tab"));
        put_doubles(d, "patching_rect", {0, 0, w, kTabHeight});
        dictionary_appendfloat(d, sym("fontsize"), 11.6);
        dictionary_appendsym(d, sym("fontname"), gensym(systemfontname()));
        dictionary_appendsym(d, sym("fontface"), sym("bold"));
        dictionary_appendatoms(d, sym("tabs"), 2, tabs);
        dictionary_appendlong(d, sym("mode"), 1);
        dictionary_appendlong(d, sym("valign"), 1);
        dictionary_appendlong(d, sym("segmented"), 1);
        dictionary_appendlong(d, sym("colorselectedtext"), 1);
        dictionary_appendsym(d, sym("annotation_name"), gensym_tr("View Selector"));
        dictionary_appendsym(d, sym("annotation"),
                             gensym_tr("Use this tab to filter the mappings you are viewing"));
        x->tab = new_box(x->window_patcher, d);
        if (x->tab) {
            jcolor_linkcolor(x->tab, sym("toolbar_enabled_off"), sym("tabcolor"));
            jcolor_linkcolor(x->tab, sym("inspector_tab"), sym("htabcolor"));
            attach(x, x->tab, "box");
        }
    }
    show_filter_on_tab(x);
}

// Fits the three boxes to the view. In a view of 800 by 500 the table gets 800 by 470 at y 30; in
// one lower than the tab strip its height is held at 0 rather than going negative.
void layout(MapWindow *x) {
    double r[4] = {0, 0, 0, 0};
    if (!x->view || object_attr_getdouble_array(x->view, sym("rect"), 4, r) < 4)
        return;
    const double w = r[2], h = r[3];
    if (x->table_box) {
        const qrect at = {0, kTabHeight, w, std::max(h - kTabHeight, 0.)};
        jbox_set_patching_rect(x->table_box, &at);
    }
    if (x->line) {
        const qrect at = {0, kTabHeight - 1, w, 2};
        jbox_set_patching_rect(x->line, &at);
    }
    if (x->tab) {
        const qrect at = {0, 0, w, kTabHeight};
        jbox_set_patching_rect(x->tab, &at);
    }
}

// ---- rows ----

void show_rows(MapWindow *x) {
    MapWinData *box = windata(x);
    if (!box || !x->rows)
        return;
    std::vector<parameter_mapinfo *> shown;
    shown.reserve(x->rows->size());
    for (parameter_mapinfo &m : *x->rows)
        if (m.srctype == x->filter)
            shown.push_back(&m);
    windata_setrows(box, shown);
}

// Empties the view before the vector, because the view's rows point into it.
void window_clear(MapWindow *x) {
    if (MapWinData *box = windata(x)) {
        std::vector<parameter_mapinfo *> none;
        windata_setrows(box, none);
    }
    if (x->rows)
        x->rows->clear();
}

// The table's records, copied while the table's read lock is held.
void window_addsomerows(MapWindow *x, linklist *list) {
    if (MapWinData *box = windata(x)) {
        std::vector<parameter_mapinfo *> none;
        windata_setrows(box, none);
    }
    if (!x->rows)
        return;
    x->rows->clear();
    const qlong n = list ? linklist_getsize(list) : 0;
    // The size is clamped at zero, since a negative count cast to size_t would ask for a huge
    // vector.
    std::vector<void *> items(size_t(std::max<qlong>(n, 0)));
    if (n > 0)
        linklist_makearray(list, items.data(), n); // one walk: indexing walks each time
    // Reserving avoids repeated reallocation while copying. Pointers to the copies are only handed
    // out by show_rows, after the vector has its final size.
    x->rows->reserve(items.size());
    for (void *item : items)
        if (item)
            x->rows->push_back(*static_cast<parameter_mapinfo *>(item));
    show_rows(x);
}

// Copies one table entry into the vector passed as rows. The entry under the "sources" key is no
// mapping record, and neither is a value that isn't an object, so both are skipped.
qlong copy_record_entry(dictionary_entry *entry, void *rows) {
    atom a;
    dictionary_entry_getvalue(entry, &a);
    if (dictionary_entry_getkey(entry) != syms().sources && a.a_type == ATOM_OBJ && a.a_w.w_obj)
        static_cast<std::vector<parameter_mapinfo> *>(rows)->push_back(
            *reinterpret_cast<parameter_mapinfo *>(a.a_w.w_obj));
    return 0;
}

// Asks the table to fill this window. The table is the one that knows its records, so the window
// doesn't read them here itself.
void refill(MapWindow *x) {
    if (x->table)
        object_method(x->table, sym("updatewindow"), x);
}

void set_filter(MapWindow *x, symbol *filter) {
    x->filter = filter;
    show_rows(x);
}

// Reacts to the tab by switching the filter, and moves learning to the new type if mapping mode is
// on.
void tab_changed(MapWindow *x) {
    const qlong index = object_attr_getlong(x->tab, sym("activetab"));
    symbol *filter = filter_for_tab(index, object_attr_getsym(x->tab, sym("activetabname")));
    // Setting the tab from code can lead here as well. The filter already matches then, and
    // returning stops the change from going round in a circle or altering the type being learnt.
    if (filter == x->filter)
        return;
    set_filter(x, filter);
    if (parameter_map_ismapping(x->patcher, nullptr, nullptr))
        parameter_map_mappingenabled(x->patcher, filter, 1);
}

// ---- messages ----

void *window_getviewer(MapWindow *x) { return x->table_box; }
void *window_getpatcherview(MapWindow *x) { return x->view; }

// Makes a new view of the window patcher, replacing one that exists. The patcher and its table box
// are kept from window_new, while the tab and line are made here, when the view's width is known.
void *window_makepatcherview(MapWindow *x, void *arg) {
    if (x->view) {
        // Saved first because detach() clears x->view. Detaching before the free also keeps the
        // old view's notification from reaching the window.
        object *old = x->view;
        detach(x, x->view);
        object_free(old);
    }
    if (!x->window_patcher)
        x->window_patcher = make_window_patcher(x);
    if (!x->window_patcher)
        return nullptr;
    // With an argument, a view without a window of its own (the drawer's);
    // else a window of its own.
    if (!arg)
        object_attr_setsym(x->window_patcher, sym("toolbarid"), sym("mappings_notitle"));
    x->view = patcherview_make(x->window_patcher, nullptr, arg ? 1 : 0);
    if (!x->view)
        return nullptr;
    attach(x, x->view, "nobox");
    object_attr_setobj(x->view, sym("owner"), &x->ob);
    // Must follow the assignment of x->view, since both make_tab and layout read the view's
    // rectangle.
    make_tab(x);
    layout(x);
    return x->view;
}

void *window_updatecommand(MapWindow *x, object *command, qlong *handled) {
    return controller_updatecommand(&x->ob, command, handled);
}

// Receives notifications from the objects passed to attach(): changes in the table, row selection
// in the box, the size of the view and the choice of tab.
void window_notify(MapWindow *x, symbol *, symbol *msg, void *sender, void *data) {
    if (msg == sym("free")) {
        // A freed object must not be detached from or used again, so the field that held it is
        // cleared. The other functions treat null as "not there".
        for (object **field : {&x->view, &x->window_patcher, &x->table_box, &x->tab, &x->line})
            if (*field == sender)
                *field = nullptr;
        if (sender == x->patcher)
            x->patcher = nullptr;
        if (sender == x->table)
            x->table = nullptr;
        return;
    }
    if (msg == sym("updatewindow")) {
        refill(x);
    } else if (msg == sym("updatefilter")) {
        if (auto *type = static_cast<symbol *>(data)) {
            // The filter is set before the tab, so that a resulting change of "activetab" finds
            // both in agreement and tab_changed returns at once.
            set_filter(x, type);
            show_filter_on_tab(x);
        }
    } else if (msg == sym("selectedrow")) {
        // The data is the parameter name that selectedrow in the table box sent along.
        if (x->patcher)
            parameter_map_setlearning_forparameter(x->patcher, static_cast<symbol *>(data));
    } else if (msg == sym("attr_modified") && data) {
        symbol *name = static_cast<symbol *>(object_method(data, sym("getname")));
        if (sender == x->view && name == sym("rect"))
            layout(x);
        else if (sender == x->tab && name == sym("activetab"))
            tab_changed(x);
    }
}

// ---- commands ----

object *controller_of(MapWindow *x) {
    return x->patcher ? jpatcher_get_controller(x->patcher) : nullptr;
}

qlong en_always(MapWindow *, symbol *) { return 1; }

// The command is always enabled; its check mark shows whether the window's view has the focus.
qlong en_title(MapWindow *x, symbol *s) {
    const bool focus = x->view && object_method(x->view, sym("hasfocus"));
    jmenu_command_setstate(s, focus ? 1 : 0);
    return 1;
}

// Sets the menu text to the command's label followed by the name of the operation, such as "Undo"
// and "Delete" giving "Undo Delete". Without a label the command's own name is used, and longer
// text is cut to fit the buffer.
void set_text(symbol *command, const char *name) {
    object *c = jcommand_lookup(command);
    symbol *label = c ? jcommand_getlabel(reinterpret_cast<t_jcommand *>(c)) : nullptr;
    char text[512];
    std::snprintf(text, sizeof text, "%s %s", label ? label->name : command->name,
                  name ? name : "");
    jmenu_command_settext(command, text);
}

qlong en_undo(MapWindow *x, symbol *s) {
    object *c = controller_of(x);
    // The controller's undo history is shared with the patcher's other edits. Undo is offered only
    // when the newest step is a mapping edit, so that this window doesn't undo something the user
    // can't see in it.
    if (!c || !jpatchercontroller_canundo(c) ||
        jpatchercontroller_topundocategory(c) != syms().parameter_map)
        return 0;
    set_text(s, jpatchercontroller_topundoname(c));
    return 1;
}

qlong en_redo(MapWindow *x, symbol *s) {
    object *c = controller_of(x);
    if (!c || !jpatchercontroller_canredo(c))
        return 0;
    if (jpatchercontroller_topredocategory(c) == syms().parameter_map)
        set_text(s, jpatchercontroller_topredoname(c));
    return 1;
}

qlong cmd_removemap(MapWindow *x, symbol *, void *, void *, void *) {
    std::vector<parameter_mapinfo *> chosen = windata_selected(windata(x));
    // The command is always enabled, so an empty selection is an ordinary case and counts as
    // handled.
    if (!x->patcher || chosen.empty())
        return 1;
    linklist *list = linklist_new();
    linklist_flags(list, 1); // the window's copies are not the list's
    for (parameter_mapinfo *m : chosen)
        linklist_append(list, m);
    // The list holds the window's own copies, not the table's records. It is freed after the call,
    // and the flag set above keeps the copies out of that.
    parameter_map_deletemaps(x->patcher, list);
    object_free(list);
    return 1;
}

qlong cmd_removeallmaps(MapWindow *x, symbol *, void *, void *, void *) {
    if (x->patcher)
        parameter_map_deletemaps(x->patcher, nullptr);
    return 1;
}

// Serves both undo and redo: the symbol is the command's name and is sent to the controller as the
// message.
qlong cmd_undo(MapWindow *x, symbol *s, void *, void *, void *) {
    if (object *c = controller_of(x))
        object_method(c, s);
    return 1;
}

qlong cmd_save(MapWindow *x, symbol *, void *, void *, void *) {
    if (x->table)
        save_mappings(&x->ob, x->table, nullptr);
    return 1;
}

qlong cmd_load(MapWindow *x, symbol *, void *, void *, void *) {
    if (x->table)
        load_mappings(&x->ob, x->table, nullptr);
    return 1;
}

qlong cmd_closesidebar(MapWindow *x, symbol *, void *, void *, void *) {
    if (object *view = x->patcher ? jpatcher_get_firstview(x->patcher) : nullptr)
        object_method(view, sym("closesidebar"));
    return 1;
}

qlong cmd_nothing(MapWindow *, symbol *, void *, void *, void *) { return 1; }

// ---- life ----

void *window_new(symbol *, qlong argc, atom *argv) {
    auto *table = argc > 0 && atom_gettype(argv) == ATOM_OBJ
                      ? static_cast<parameter_map *>(atom_getobj(argv))
                      : nullptr;
    // The window can't work without a table that has a patcher, so creation fails before anything
    // is allocated.
    if (!table || !table->patcher)
        return nullptr;
    auto *x = static_cast<MapWindow *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    x->table = table;
    x->patcher = table->patcher;
    // May be null when memory runs out; the functions that use the rows test for it.
    x->rows = new (std::nothrow) std::vector<parameter_mapinfo>;
    // Needs x->patcher, which is set just above, and has to come before any rows or tab are shown,
    // as both follow the filter.
    x->filter = first_filter(x);
    x->window_patcher = make_window_patcher(x);
    if (x->window_patcher) {
        make_table_box(x);
        object_attr_setsym(x->window_patcher, sym("title"), gensym_tr("mappings"));
    }
    // Attached so that window_notify learns when the patcher or the table is freed and can drop
    // its pointer.
    attach(x, x->patcher, "nobox");
    attach(x, &table->ob, "nobox");
    return x;
}

// Undoes the ties to other objects first and frees the window's own parts last. Fields cleared
// earlier by a "free" notification are skipped.
void window_free(MapWindow *x) {
    // The table must forget the window, or table_window would go on returning the freed object.
    if (x->table)
        if (auto *obex = static_cast<hashtab *>(object_obex_get(x->table)))
            hashtab_chuckkey(obex, window_key());
    detach(x, x->patcher);
    if (x->table)
        object_detach_byptr(x, &x->table->ob);
    x->table = nullptr;
    detach(x, x->table_box);
    detach(x, x->tab);
    detach(x, x->line);
    // The view isn't freed here, so its owner pointer is cleared, but only if it still names this
    // window.
    if (x->view && object_attr_getobj(x->view, sym("owner")) == &x->ob)
        object_attr_setobj(x->view, sym("owner"), nullptr);
    detach(x, x->view);
    // The local copy is needed because detach() clears the field before the patcher is freed.
    if (object *p = x->window_patcher) {
        detach(x, x->window_patcher);
        object_free(p);
    }
    // Comes after the patcher has been freed, because the table box in it may still show rows that
    // point into this vector.
    delete x->rows;
    x->rows = nullptr;
}

void make_class() {
    qorclass *c = class_new("parameter_map_window", as_method(window_new), as_method(window_free),
                            sizeof(MapWindow), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    const struct {
        const char *name;
        method m;
    } messages[] = {
        {"addsomerows", as_method(window_addsomerows)},
        {"notify", as_method(window_notify)},
        {"getviewer", as_method(window_getviewer)},
        {"getpatcherview", as_method(window_getpatcherview)},
        {"makepatcherview", as_method(window_makepatcherview)},
        {"updatecommand", as_method(window_updatecommand)},
        {"clear", as_method(window_clear)},
    };
    for (const auto &m : messages)
        class_addmethod(c, m.m, m.name, ATOM_CANT, 0);
    // Each command has a function and an enabler; the enabler decides whether the menu item is
    // available and may set its text or check mark.
    const struct {
        const char *name;
        method fn, enabler;
    } commands[] = {
        {"removemap", as_method(cmd_removemap), as_method(en_always)},
        {"removeallmaps", as_method(cmd_removeallmaps), as_method(en_always)},
        {"undo", as_method(cmd_undo), as_method(en_undo)},
        {"redo", as_method(cmd_undo), as_method(en_redo)},
        {"savemappings", as_method(cmd_save), as_method(en_always)},
        {"loadmappings", as_method(cmd_load), as_method(en_always)},
        {"closesidebar", as_method(cmd_closesidebar), as_method(en_always)},
        {"titleenabler", as_method(cmd_nothing), as_method(en_title)},
    };
    for (const auto &cmd : commands)
        class_addcommand(c, cmd.fn, cmd.enabler, nullptr, sym(cmd.name));
    class_register(sym("nobox"), c);
    g_class = c;
}

} // namespace

// Can be called repeatedly. It registers the table box's class too, because make_table_box creates
// that box by class name.
void window_initclass() {
    if (!g_class)
        make_class();
    windata_initclass();
}

// Fills a window straight from the table x. False means that the object isn't a mappings window
// and nothing was done; true means that it was dealt with, even if it has no vector to fill.
bool window_refill(object *window, parameter_map *x) {
    // The class is checked before the cast below, since the caller may pass any object.
    if (!window || !g_class || object_classname(window) != sym("parameter_map_window"))
        return false;
    auto *w = reinterpret_cast<MapWindow *>(window);
    if (MapWinData *box = windata(w)) {
        std::vector<parameter_mapinfo *> none;
        windata_setrows(box, none);
    }
    if (!w->rows)
        return true;
    w->rows->clear();
    // The records in table order, copied in one walk under the read lock,
    // with no list between: a refill of thousands of rows stays near the
    // cost of adding them to the view.
    systhread_rwlock_rdlock(x->lock);
    std::vector<dictionary *> types;
    size_t count = 0;
    // The table is a dictionary of dictionaries, one per source type. This first pass collects
    // them and counts their entries, so that the vectors can be sized once.
    for (qlong t = 0, nt = dictionary_getentrycount(x->table); t < nt; t++) {
        object *td = nullptr;
        if (dictionary_getdictionary(x->table, dictionary_getorderedkey(x->table, t), &td) == QERR_NONE && td) {
            types.push_back(reinterpret_cast<dictionary *>(td));
            count += size_t(dictionary_getentrycount(types.back()));
        }
    }
    w->rows->reserve(count);
    // One buffer serves each type in turn. With types of 5 and 3 entries it holds 8, enough for
    // either. The count includes "sources" entries, which are not copied, so fewer rows than that
    // may result.
    std::vector<void *> entries(count);
    for (dictionary *td : types) {
        const qlong n = td->d_order ? linklist_makearray(td->d_order, entries.data(), qlong(count)) : 0;
        for (qlong i = 0; i < n; i++)
            copy_record_entry(static_cast<dictionary_entry *>(entries[size_t(i)]), w->rows);
    }
    // The copies are complete here, so the lock isn't held while the view is updated.
    systhread_rwlock_rdunlock(x->lock);
    show_rows(w);
    return true;
}

// Returns the table's one window, making it on first use. The new window has no view and no rows
// yet; open_window and parameter_map_showmappings see to those as needed.
object *table_window(parameter_map *x) {
    if (!x)
        return nullptr;
    void *found = nullptr;
    if (object_obex_lookup(x, window_key(), &found) == QERR_NONE && found)
        return static_cast<object *>(found);
    window_initclass();
    atom a;
    atom_setobj(&a, x);
    auto *w = static_cast<object *>(object_new_typed(sym("nobox"), sym("parameter_map_window"), 1, &a));
    // Stored on the table so that the next call finds it; window_free removes the entry.
    if (w)
        object_obex_storeflags(x, window_key(), w, OBEX_STORE_REF);
    return w;
}

void open_window(parameter_map *x) {
    object *w = table_window(x);
    if (!w)
        return;
    // View and rows are made only the first time. Later calls just show the existing view again.
    if (!object_method(w, sym("getpatcherview"))) {
        object_method(w, sym("makepatcherview"), nullptr);
        object_method(x, sym("updatewindow"), w);
    }
    if (auto *view = static_cast<object *>(object_method(w, sym("getpatcherview"))))
        object_method(view, sym("vis"));
}

// Frees the window if there is one. The key is not removed here because window_free does that
// itself.
void free_window(parameter_map *x) {
    void *found = nullptr;
    if (object_obex_lookup(x, window_key(), &found) == QERR_NONE && found)
        object_free(static_cast<object *>(found));
}

} // namespace qor::mapping

// Returns the window after asking the table to update it, but makes no view; the caller gets one
// through "makepatcherview". Null means that the patcher yielded no table or the window could not
// be made.
extern "C" object *parameter_map_showmappings(object *patcher) {
    parameter_map *x = parameter_map_frompatcher(patcher, 1);
    object *w = x ? qor::mapping::table_window(x) : nullptr;
    if (w)
        object_method(x, gensym("updatewindow"), w);
    return w;
}
