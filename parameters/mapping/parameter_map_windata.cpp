/*
** parameters/mapping/parameter_map_windata.cpp
** The mappings window's table box, "parameter_map_windata": the client
** of its data view, one row per mapping of the window's source type. A
** cell shows or edits one field of a mapping; each edit goes through the
** table's undoable operations, and the edited mapping's row is selected
** again once the rows have been refilled.
*/
#include "parameters/mapping/parameter_map_window.h"

#include "parameters/api/parameter_api.h"

#include "core/classes/class_record.h"
#include "dataview/table/cells/data_table_flags.h"
#include "dataview/table/table_window.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/colors.h"
#include "qor/defer.h"
#include "qor/dictionary.h"
#include "qor/jbox.h"
#include "qor/jdataview.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/translation.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace qor::mapping {

namespace {

// Stays null until make_class has registered the class. windata_initclass uses it as its "already
// done" test, and windata_new allocates from it.
qorclass *g_class = nullptr;

symbol *sym(const char *text) { return gensym(text); }

// The numbers map_rowcomponent writes to *comp to choose how a cell is drawn.
constexpr qlong kCheckBox = 1, kText = 2, kMenu = 5;

// What a column name stands for once field_of has resolved it. Value has no entry in kColumns, but
// field_of accepts its name, so the switches below must handle it too.
enum class Field { Active, Type, Source, Parameter, Min, Zod, Exponent, Steps, Relative, Trigger, Pickup, Value };

// One entry of the column table. The name is the key that comes back in each cell message and must
// not be translated, while the label goes through gensym_tr when the column is made.
struct Column {
    const char *name, *label;
    qlong width;
    bool hideable, numeric;
    Field field;
};

// make_dataview adds the columns in this order and field_of searches the same array, so a new
// column needs an entry here plus a case in the switches over Field. The names don't always match
// the record: "exponent" is stored in the record's scale.
const Column kColumns[] = {
    {"active", "On", 30, false, false, Field::Active},
    {"type", "Type", 40, true, false, Field::Type},
    {"source", "Source", 60, false, false, Field::Source},
    {"parameter", "Parameter", 60, false, false, Field::Parameter},
    {"min", "Min.", 50, false, true, Field::Min},
    {"zod", "Vuv.", 50, false, true, Field::Zod},
    {"exponent", "Exponent", 50, true, true, Field::Exponent},
    {"steps", "Steps", 40, true, true, Field::Steps},
    {"relative", "Relative Mode", 70, true, false, Field::Relative},
    {"trigger", "Trigger Mode", 70, true, false, Field::Trigger},
    {"pickup", "Pickup Mode", 70, true, false, Field::Pickup},
};

// In these three lists a label's position is the number stored in the mapping, so a trigger of 3
// reads "Retrigger". Reordering a list would change what existing mappings show; add new modes at
// the end.
const char *const kRelative[] = {"Off", "Push User / Arturia REL 2", "Arturia REL 1", "Arturia REL 3"};
const char *const kTrigger[] = {"Toggle", "Momentary Switch", "Cycle", "Retrigger"};
const char *const kPickup[] = {"Off", "Pickup", "Scale"};

// Points into one of the static label lists above, so there is nothing to free.
struct Labels {
    const char *const *items;
    qlong count;
};

// Turns a column name into a Field. On failure *out is left unset, so callers have to test the
// result before they read it.
bool field_of(symbol *colname, Field *out) {
    // gensym gives one symbol per text, so comparing pointers is enough to compare names.
    for (const Column &c : kColumns)
        if (colname == sym(c.name)) {
            *out = c.field;
            return true;
        }
    if (colname == sym("value")) {
        *out = Field::Value;
        return true;
    }
    return false;
}

// Serves two purposes: it fetches the labels, and its result tells whether a field is a menu at
// all. map_rowcomponent and getcellmenu rely on the second.
bool mode_labels(Field f, Labels *out) {
    switch (f) {
    case Field::Relative: *out = {kRelative, qlong(std::size(kRelative))}; return true;
    case Field::Trigger: *out = {kTrigger, qlong(std::size(kTrigger))}; return true;
    case Field::Pickup: *out = {kPickup, qlong(std::size(kPickup))}; return true;
    default: return false;
    }
}

// Meant for the three mode fields only: whatever is neither Relative nor Trigger yields the pickup
// mode, so callers first make sure that the field is a mode.
qlong mode_of(const parameter_mapinfo *m, Field f) {
    return f == Field::Relative ? m->relative : f == Field::Trigger ? m->trigger : m->pickup;
}

// A row reference is the address of the mapping record itself, as windata_setrows handed it to the
// view. It is valid only while that record stays where it is.
parameter_mapinfo *record_of(t_rowref rr) { return static_cast<parameter_mapinfo *>(rr); }

bool is_switch(const parameter_mapinfo *m) { return m->flags & PARAMETER_MAP_FLAGS_SWITCH; }
bool is_continuous(const parameter_mapinfo *m) { return m->flags & PARAMETER_MAP_FLAGS_CONTINUOUS; }

// The one rule for what may be edited, shared by getcelleditable, getcelltextcolor,
// map_rowcomponent and map_setvalue, so that a cell's look and its behaviour agree. A switch has
// no editable exponent or steps, relative mode needs a continuous source, and Min and Vuv stay
// editable for both.
bool editable(const parameter_mapinfo *m, Field f) {
    switch (f) {
    case Field::Type:
    case Field::Value: return false;
    case Field::Exponent:
    case Field::Steps: return !is_switch(m);
    case Field::Relative: return is_continuous(m);
    default: return true;
    }
}

// The parameter's value now, or null when it has none.
bool current_value(const parameter_mapinfo *m, atom *out) {
    // The call takes a count and an array through pointers. One atom of room is offered, in the
    // caller's own storage, and a count of zero afterwards is treated as no value.
    atom *v = out;
    qlong n = 1;
    return m->patcher && parameter_api_getvalue(m->patcher, m->dstname, &n, &v) == 0 && n > 0;
}

// Writes a cell as display text. Floats get three decimals, so 0.5 becomes "0.500", and modes are
// shown by their translated label instead of their number.
void getcelltext(MapWinData *, symbol *colname, t_rowref rr, char *text, qlong size) {
    if (!text || size <= 0)
        return;
    // Written first so that each path that finds nothing to show, such as a null row, an unknown
    // column or an unrecognised source type, leaves this word and not an unset buffer.
    std::snprintf(text, size_t(size), "INVALID");
    const parameter_mapinfo *m = record_of(rr);
    Field f;
    if (!m || !field_of(colname, &f))
        return;
    const size_t n = size_t(size);
    Labels labels;
    switch (f) {
    case Field::Active: std::snprintf(text, n, "%d", m->active ? 1 : 0); break;
    case Field::Type:
        if (source_of(m->srctype))
            std::snprintf(text, n, "%s", m->srctype->name);
        break;
    case Field::Source:
        if (symbol *readable = parameter_map_getreadablename(m->srctype, m->srcname))
            std::snprintf(text, n, "%s", readable->name);
        break;
    case Field::Parameter: std::snprintf(text, n, "%s", m->dstname ? m->dstname->name : ""); break;
    case Field::Min: std::snprintf(text, n, "%0.3f", m->min); break;
    case Field::Zod: std::snprintf(text, n, "%0.3f", m->zod); break;
    case Field::Exponent: std::snprintf(text, n, "%0.3f", m->scale); break;
    case Field::Steps: std::snprintf(text, n, "%ld", long(m->steps)); break;
    case Field::Relative:
    case Field::Trigger:
    case Field::Pickup: {
        mode_labels(f, &labels);
        const qlong at = mode_of(m, f);
        // The mode comes from the record and may lie outside the list. A pickup of 3 has no label,
        // since the list holds positions 0 to 2, so the cell keeps "INVALID".
        if (at >= 0 && at < labels.count)
            std::snprintf(text, n, "%s", str_tr(labels.items[at]));
        break;
    }
    case Field::Value: {
        atom a;
        // A mapping without a current value reads "0.000" here, whereas getcellvalue leaves its
        // "INVALID" symbol in that case.
        std::snprintf(text, n, "%0.3f", current_value(m, &a) ? atom_getfloat(&a) : 0.0);
        break;
    }
    }
}

// Gives the cell's raw value instead of its text: modes as their number, Min, Vuv and Exponent as
// unrounded floats, and the source as the stored name, not the readable one that getcelltext looks
// up.
void getcellvalue(MapWinData *, symbol *colname, t_rowref rr, qlong *argc, atom *argv) {
    if (!argc || !argv || *argc < 1)
        return;
    *argc = 1;
    // The answer for a null row, an unknown column or a parameter without a value; the cases below
    // overwrite it.
    atom_setsym(argv, sym("INVALID"));
    const parameter_mapinfo *m = record_of(rr);
    Field f;
    if (!m || !field_of(colname, &f))
        return;
    switch (f) {
    case Field::Active: atom_setlong(argv, m->active ? 1 : 0); break;
    case Field::Type: atom_setsym(argv, m->srctype); break;
    case Field::Source: atom_setsym(argv, m->srcname); break;
    case Field::Parameter: atom_setsym(argv, m->dstname); break;
    case Field::Min: atom_setfloat(argv, m->min); break;
    case Field::Zod: atom_setfloat(argv, m->zod); break;
    case Field::Exponent: atom_setfloat(argv, m->scale); break;
    case Field::Steps: atom_setlong(argv, m->steps); break;
    case Field::Relative:
    case Field::Trigger:
    case Field::Pickup: atom_setlong(argv, mode_of(m, f)); break;
    case Field::Value: {
        atom a;
        if (current_value(m, &a))
            *argv = a;
        break;
    }
    }
}

// Fills the popup of a mode cell. On entry *argc is the room in argv, on return the number of
// labels written, and it is 0 for a cell that has no menu.
void getcellmenu(MapWinData *, symbol *colname, t_rowref rr, qlong *argc, atom *argv,
                 char **enabled, qlong *current) {
    const parameter_mapinfo *m = record_of(rr);
    Field f;
    Labels labels;
    if (!argc || !argv)
        return;
    if (!m || !field_of(colname, &f) || !mode_labels(f, &labels)) {
        *argc = 0;
        return;
    }
    // Never writes past the caller's array: with room for 2 atoms the three pickup labels are cut
    // to 2, with room for 10 all three are given.
    const qlong n = std::min(*argc, labels.count);
    for (qlong i = 0; i < n; i++)
        atom_setsym(argv + i, gensym_tr(labels.items[i]));
    *argc = n;
    if (enabled)
        *enabled = nullptr;
    // The mode number doubles as the menu position, because the labels are listed in mode order.
    if (current)
        *current = mode_of(m, f);
}

qlong getcelleditable(MapWinData *, symbol *colname, t_rowref rr) {
    const parameter_mapinfo *m = record_of(rr);
    Field f;
    return m && field_of(colname, &f) && editable(m, f) ? 1 : 0;
}

// Greys out cells that can't be edited for this mapping, for example Steps on a switch. In other
// cases *color is left as the caller set it. Type is exempt, though it is never editable.
void getcelltextcolor(MapWinData *, symbol *colname, t_rowref rr, jrgba *color) {
    const parameter_mapinfo *m = record_of(rr);
    Field f;
    if (color && m && field_of(colname, &f) && f != Field::Type && !editable(m, f))
        jcolor_getcolor(sym("inspector_disabled_text"), color, nullptr);
}

void *getrowobject(MapWinData *, t_rowref rr) { return rr; }

// Chooses the component and option flags for one cell. It is asked per row, not per column,
// because the same column can be editable for one mapping and disabled for the next.
void map_rowcomponent(MapWinData *, symbol *colname, t_rowref rr, qlong *comp, qlong *opts,
                      symbol **) {
    const parameter_mapinfo *m = record_of(rr);
    Field f;
    if (!comp || !m || !field_of(colname, &f))
        return;
    qlong options = 0;
    Labels labels;
    if (f == Field::Active) {
        *comp = kCheckBox;
    } else if (mode_labels(f, &labels)) {
        *comp = kMenu;
        // change() stores the incoming number directly as the mode, so the menu has to deliver the
        // item's index and not its text.
        options = cellflags::menu_index;
    } else {
        *comp = kText;
        if (f == Field::Source || f == Field::Parameter)
            options = cellflags::label_as_symbol;
    }
    // Type and Value can't be edited in any row, so they are plain labels. Other cells are blocked
    // only by the kind of mapping, so they show as disabled: Relative Mode on a source that isn't
    // continuous, for instance.
    if (!editable(m, f))
        options |= f == Field::Type || f == Field::Value ? cellflags::label_no_edit
                                                          : cellflags::disabled;
    if (opts)
        *opts = options;
}

// ---- editing ----

// The row of the same type, source and parameter as the copy, selected
// once the rows have been refilled.
void reselect(MapWinData *x, symbol *colname, short argc, atom *argv) {
    // The copy made by select_later arrives in the atom and belongs to this function, which must
    // free it whether or not a row matches.
    auto *copy = argc > 0 ? static_cast<parameter_mapinfo *>(atom_getobj(argv)) : nullptr;
    if (!copy)
        return;
    if (x->dv) {
        qlong n = 0;
        t_rowref *rows =
            jdataview_section_getallrows(x->dv, jdataview_getnthsection(x->dv, 0), &n);
        for (qlong i = 0; i < n && rows; i++) {
            const parameter_mapinfo *m = record_of(rows[i]);
            // The refill has replaced the records, so the old address says nothing about the new
            // row. Type, source and parameter together identify the mapping; symbols are unique,
            // so pointers can be compared.
            if (m && m->srctype == copy->srctype && m->srcname == copy->srcname &&
                m->dstname == copy->dstname) {
                jdataview_selectcell(x->dv, colname, rows[i]);
                break;
            }
        }
        // The array of row references was allocated for this call; the records it points to are
        // not ours to free.
        if (rows)
            sysmem_freeptr(rows);
    }
    // Outside the test for a data view, so the copy is released even when there is no view to
    // select in.
    sysmem_freeptr(copy);
}

// Schedules reselect for after the current edit. A null record means that there is nothing to
// select.
void select_later(MapWinData *x, symbol *colname, const parameter_mapinfo *m) {
    if (!m)
        return;
    atom a;
    // A copy is sent because the record may be gone by the time the deferred call runs, once the
    // window has refilled its rows. reselect takes ownership of it.
    atom_setobj(&a, copy_record(m));
    defer_low(x, reinterpret_cast<deferfn>(reselect), colname, 1, &a);
}

// Makes one symbol of what was typed into a Source or Parameter cell. A symbol is taken as it is;
// anything else is turned to text first, so a typed number 64 becomes the symbol "64". Null means
// that no name could be made.
symbol *typed_symbol(qlong argc, atom *argv) {
    if (argc < 1 || !argv)
        return nullptr;
    if (atom_gettype(argv) == ATOM_SYM)
        return atom_getsym(argv);
    char *text = nullptr;
    qlong size = 0;
    if (atom_gettext(argc, argv, &size, &text, 0) != QERR_NONE || !text)
        return nullptr;
    symbol *s = gensym(text);
    // atom_gettext allocated this buffer, and gensym keeps its own copy of the text.
    sysmem_freeptr(text);
    return s;
}

// Carries out one edit by one of three routes: a new source or parameter, the active switch, or a
// changed copy of the whole record. Each route selects the row again only when its operation
// returned 0. map_setvalue has already checked the arguments and the field.
void change(MapWinData *x, symbol *colname, parameter_mapinfo *m, Field f, qlong argc,
            atom *argv) {
    object *patcher = m->patcher;
    switch (f) {
    case Field::Source:
    case Field::Parameter: {
        symbol *typed = typed_symbol(argc, argv);
        parameter_mapinfo *made = nullptr;
        // The last flag tells which end the typed name replaces: 1 for the parameter, 0 for the
        // source.
        if (!typed || parameter_map_updatesrcdst(patcher, m, typed, f == Field::Parameter ? 1 : 0,
                                                 &made) != 0) {
            jdataview_redrawcell(x->dv, colname, m); // the old text again
            return;
        }
        // The edit changes one of the three names that reselect matches on, so the record handed
        // back is used; the old one would no longer find its row.
        select_later(x, colname, made);
        return;
    }
    case Field::Active:
        if (parameter_map_active(patcher, m, atom_getlong(argv) ? 1 : 0) == 0)
            select_later(x, colname, m);
        return;
    case Field::Type:
    case Field::Value: return;
    default: break;
    }
    // The edit is made on a copy, so that parameter_map_updatemap receives both the old record and
    // the new one. Writing into *m here would lose the state before the edit.
    parameter_mapinfo changed = *m;
    switch (f) {
    case Field::Min: changed.min = atom_getfloat(argv); break;
    case Field::Zod: changed.zod = atom_getfloat(argv); break;
    case Field::Exponent: changed.scale = atom_getfloat(argv); break;
    case Field::Steps: changed.steps = atom_getlong(argv); break;
    case Field::Relative: changed.relative = int32_t(atom_getlong(argv)); break;
    case Field::Trigger: changed.trigger = int32_t(atom_getlong(argv)); break;
    case Field::Pickup: changed.pickup = int32_t(atom_getlong(argv)); break;
    default: return;
    }
    if (parameter_map_updatemap(patcher, m, &changed) == 0)
        select_later(x, colname, m);
}

// Entry point for an edit from the view. It checks editable() again instead of relying on the
// view, and establishes what change() takes for granted: a record, a known field and at least one
// atom.
void map_setvalue(MapWinData *x, symbol *colname, t_rowref rr, qlong argc, atom *argv) {
    parameter_mapinfo *m = record_of(rr);
    Field f;
    if (!m || x->busy || argc < 1 || !argv || !field_of(colname, &f) || !editable(m, f))
        return;
    // An edit can set off messages that lead back here; while busy is set, such a nested call
    // returns at the test above.
    x->busy = true;
    change(x, colname, m, f, argc, argv);
    x->busy = false;
}

// Sends the row's parameter name as the data of the notification. The window's window_notify
// passes it on as the parameter to learn for.
void selectedrow(MapWinData *x, t_rowref rr) {
    const parameter_mapinfo *m = record_of(rr);
    if (m) // the window listens to the box
        object_notify(&x->b.b_ob, sym("selectedrow"), m->dstname);
}

void unselected(MapWinData *x) { object_notify(&x->b.b_ob, sym("unselected"), nullptr); }

// ---- the box ----

void make_dataview(MapWinData *x) {
    // The row height is fixed into the view here, which is why windata_new processes the
    // attributes before it calls this function.
    t_jdataview *dv = table_viewer_dataview(&x->b, x->rowheight);
    if (!dv)
        return;
    x->dv = dv;
    const jrgba select = {x->selectcolor[0], x->selectcolor[1], x->selectcolor[2],
                          x->selectcolor[3]};
    jdataview_setselectcolor(dv, &select);
    jdataview_setcolumnheadercluemsg(dv, sym("columnclue"));
    jdataview_setcanselectmultiple(dv, 1);
    for (const Column &col : kColumns) {
        // The window shows one source type at a time, so this column would repeat the same word in
        // each row. It exists but starts hidden.
        t_jcolumn *c = col.field == Field::Type ? jdataview_addcolumn_hidden(dv, sym(col.name), nullptr)
                                                : jdataview_addcolumn(dv, sym(col.name), nullptr);
        if (!c)
            continue;
        jcolumn_setlabel(c, gensym_tr(col.label));
        jcolumn_setwidth(c, col.width);
        jcolumn_setsortable(c, 1);
        jcolumn_setdraggable(c, 0);
        jcolumn_sethideable(c, col.hideable ? 1 : 0);
        jcolumn_setnumeric(c, col.numeric ? 1 : 0);
        // The message names given to the column must match the names in make_class, since the view
        // finds the functions by name.
        jcolumn_setrowcomponentmsg(c, sym("map_rowcomponent"));
        jcolumn_setvaluemsg(c, sym("map_setvalue"), nullptr, nullptr);
        jcolumn_setcelltextcolormsg(c, sym("getcelltextcolor"));
    }
}

void *windata_new(symbol *, qlong argc, atom *argv) {
    // The box can only be created from a dictionary; without one there is nothing to read its
    // settings from.
    auto *d = static_cast<dictionary *>(object_dictionaryarg(argc, argv));
    if (!d)
        return nullptr;
    auto *x = static_cast<MapWinData *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    constexpr qlong kNewFlags = JBOX_DRAWFIRSTIN | JBOX_NODRAWBOX | JBOX_DRAWINLAST | JBOX_GROWBOTH;
    if (jbox_new(&x->b, kNewFlags, argc, argv) != QERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->owner = nullptr;
    x->busy = false;
    // Defaults are set before attr_dictionary_process, so that values in the dictionary override
    // them.
    x->rowheight = 18;
    const double select[4] = {0.57, 0.54, 0.31, 1.};
    std::memcpy(x->selectcolor, select, sizeof select);
    // The default size applies only when the dictionary names none; otherwise it would replace the
    // caller's rectangle.
    if (!dictionary_hasentry(d, sym("patching_rect"))) {
        const qrect r = {0, 0, 200, 200};
        jbox_set_patching_rect(&x->b.b_ob, &r);
    }
    attr_dictionary_process(x, d);
    // Runs after the attributes, whose row height and selection colour it reads, and before
    // jbox_ready, which announces a finished box.
    make_dataview(x);
    jbox_ready(&x->b);
    return x;
}

// Frees the data view before the box it was made for. The records behind the rows belong to the
// window and are not touched.
void windata_free(MapWinData *x) {
    if (x->dv)
        object_free(x->dv);
    x->dv = nullptr;
    jbox_free(&x->b);
}

// Takes up to four components; with fewer, the remaining ones keep their value, so a list of three
// leaves alpha unchanged.
qerr selectcolor_set(MapWinData *x, void *, qlong argc, atom *argv) {
    for (qlong i = 0; i < 4 && i < argc; i++)
        x->selectcolor[i] = atom_getfloat(argv + i);
    // No view exists yet while windata_new processes the dictionary. The colour is then only
    // stored, and make_dataview applies it.
    if (x->dv) {
        const jrgba c = {x->selectcolor[0], x->selectcolor[1], x->selectcolor[2],
                         x->selectcolor[3]};
        jdataview_setselectcolor(x->dv, &c);
        jdataview_redrawrow(x->dv, nullptr);
    }
    return QERR_NONE;
}

void make_class() {
    qorclass *c = class_new("parameter_map_windata", as_method(windata_new), as_method(windata_free),
                            sizeof(MapWinData), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    jbox_initclass(c, JBOX_COLOR | JBOX_FONTATTR);
    // Makes the constructor receive a dictionary, which windata_new insists on.
    c->c_flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    const struct {
        const char *name;
        method m;
    } methods[] = {
        {"notify", as_method(TableViewerMethods<MapWinData>::notify)},
        {"newpatcherview", as_method(TableViewerMethods<MapWinData>::newpatcherview)},
        {"freepatcherview", as_method(TableViewerMethods<MapWinData>::freepatcherview)},
        {"containersizechange", as_method(jdataview_containersizechange)},
        {"getcelltext", as_method(getcelltext)},
        {"getcellvalue", as_method(getcellvalue)},
        {"getcellmenu", as_method(getcellmenu)},
        {"getcelleditable", as_method(getcelleditable)},
        {"getcelltextcolor", as_method(getcelltextcolor)},
        {"getrowobject", as_method(getrowobject)},
        {"map_rowcomponent", as_method(map_rowcomponent)},
        {"map_setvalue", as_method(map_setvalue)},
        {"selectedrow", as_method(selectedrow)},
        {"unselected", as_method(unselected)},
    };
    // ATOM_CANT registers the functions untyped: they take C pointers and can't be called by a
    // message from a patch.
    for (const auto &m : methods)
        class_addmethod(c, m.m, m.name, ATOM_CANT, 0);
    // The owner and dv attributes expose internal pointers, so they are neither set by users nor
    // saved with the box. The window writes owner directly in make_table_box.
    class_addattr(c, attr_offset_new(sym("owner"), sym("object"),
                                     ATTR_FLAG_USER_NOSET | ATTR_FLAG_NODICTIONARY, nullptr,
                                     nullptr, offsetof(MapWinData, owner)));
    class_addattr(c, attr_offset_new(sym("dv"), sym("object"),
                                     ATTR_FLAG_USER_NOSET | ATTR_FLAG_NODICTIONARY, nullptr,
                                     nullptr, offsetof(MapWinData, dv)));
    class_addattr(c, attr_offset_array_new(sym("selectcolor"), sym("float64"), 4, 0, nullptr,
                                           as_method(selectcolor_set), 0,
                                           offsetof(MapWinData, selectcolor)));
    class_attr_addattr_parse(c, sym("selectcolor"), sym("style"), sym("symbol"), 0, "rgba");
    class_attr_addattr_parse(c, sym("selectcolor"), sym("paint"), sym("long"), 0, "1");
    table_viewer_addcolour(c, "brgba", offsetof(MapWinData, brgba), "1. 1. 1. 1.");
    table_viewer_addcolour(c, "frgba", offsetof(MapWinData, frgba), "0.95 0.95 0.95 1.");
    class_addattr(c, attr_offset_new(sym("rowheight"), sym("float64"), 0, nullptr, nullptr,
                                     offsetof(MapWinData, rowheight)));
    class_attr_addattr_parse(c, sym("rowheight"), sym("default"), sym("float64"), 0, "18");
    class_attr_addattr_parse(c, sym("patching_rect"), sym("default"), sym("float64"), 0,
                             "0. 0. 200. 200.");
    class_register(sym("box"), c);
    // Set last, so a class that could not be created leaves the pointer null and a later
    // windata_initclass tries again.
    g_class = c;
}

} // namespace

void windata_initclass() {
    if (!g_class)
        make_class();
}

// Replaces the rows shown; an empty vector just clears them. The view refers to the records by
// address, so the caller must keep them in place until the next call and must clear the rows
// before it moves or frees the records.
void windata_setrows(MapWinData *x, std::vector<parameter_mapinfo *> &rows) {
    if (!x || !x->dv)
        return;
    jdataview_clear(x->dv);
    if (!rows.empty())
        jdataview_addrows(x->dv, qlong(rows.size()), reinterpret_cast<t_rowref *>(rows.data()));
}

// Collects the records of the selected rows. The pointers are borrowed from whoever supplied the
// rows and go stale at the next refill. No box, no view or no selection gives an empty vector.
std::vector<parameter_mapinfo *> windata_selected(MapWinData *x) {
    std::vector<parameter_mapinfo *> out;
    if (!x || !x->dv)
        return out;
    const qlong n = jdataview_selectedrowcount(x->dv);
    t_rowref *rows = n > 0 ? jdataview_getselectedrowsforview(x->dv, nullptr) : nullptr;
    for (qlong i = 0; i < n && rows; i++)
        if (rows[i])
            out.push_back(record_of(rows[i]));
    // Only the array is released; the records in it live on in the result.
    if (rows)
        sysmem_freeptr(rows);
    return out;
}

// The first two tabs are recognised by position because their names are translated and differ
// between languages. Further tabs are known by name, and a missing name gives the empty symbol.
symbol *filter_for_tab(qlong index, symbol *name) {
    if (index == 0)
        return syms().midi;
    if (index == 1)
        return syms().key;
    return name ? name : syms().empty;
}

} // namespace qor::mapping
