/*
** parameters/windows/param_hub_windata.cpp
** The Parameters window's table box ("param_hub_windata"): the client of
** its data view, one row per parameter record and one column per
** parameter attribute. It shows each cell from the record's attribute,
** offers the enumerated attributes as menus, and hands every edit to the
** owner's editing controller as one undoable "setparameterattr".
*/
#include "parameters/windows/param_hub_window.h"

#include "parameters/hub/param_hub_internal.h"
#include "parameters/record/param_object.h"

#include "core/classes/class_record.h"
#include "dataview/console/object_reveal.h"
#include "dataview/table/cells/data_table_flags.h"
#include "dataview/table/jdataview_internal.h"
#include "dataview/table/table_window.h"
#include "patcher/controller/controller_edits.h"

#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/colors.h"
#include "qor/dictionary.h"
#include "qor/jbox.h"
#include "qor/jgraphics.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/parameter.h"
#include "qor/patcher.h"
#include "qor/patcherview.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/translation.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

namespace qor::paramwin {
namespace {

// Implements the table box of the Parameters window, whose rows are pointers to parameter records.
// One table of columns drives the set-up of the data view, the names of its cell messages and the
// methods registered for them. The data view asks for text, values, menus and enabled states
// through these messages, and a changed cell returns through setvalue, which converts the value
// and passes it to the controller of the owner's patcher. The change shows again when the record's
// notification reaches windata_notify, which redraws, enables or re-sorts what it touched.
constexpr qlong kClassFlags = JBOX_COLOR | JBOX_FONTATTR;
constexpr qlong kNewFlags = JBOX_DRAWFIRSTIN | JBOX_NODRAWBOX | JBOX_DRAWINLAST | JBOX_GROWBOTH;
constexpr qlong kLabel = 2, kCheckbox = 1, kMenu = 5;
constexpr qlong kToolOptions = 13; // the chosen index, painted by the client
constexpr qlong kMaxWidth = 9999;

qorclass *g_class = nullptr;
// The settings of the sort under way, handed over by "sortdata": the
// order comparison is called without its box.
t_jdv_sortrec g_sort = {};

symbol *sym(const char *text) { return gensym(text); }

// A row reference is the record's own address, so a row must be deleted from the view before its
// record goes away.
param_object *record_of(t_rowref row) { return static_cast<param_object *>(row); }

// ---- the columns ----

enum Flag : unsigned { T = 1, N = 2, H = 4, S = 8, A = 16, Fixed = 32, NoDrag = 64 };

// One column of the table, with everything add_columns needs. The flags T, N, H, S and A stand for
// the text colour message, numeric, hideable, sortable and autosized, as add_columns applies them.
struct Column {
    const char *name, *label;
    qlong kind, width; // width 0: the view's default
    bool shown;
    unsigned flags;
    const char *stem; // the row-component and set-value messages' stem
};

// The stem must be unique, because message names are made from it: "order" gives
// "order_rowcomponent" and "order_setvalue". The name is also the record attribute that is read
// and edited, except for "tool", which has none behind it.
const Column kColumns[] = {
    {"tool", "", kMenu, 21, true, Fixed | NoDrag, "tool"},
    {"parameter_order", "#", kLabel, 30, true, T | N | H | S | A, "order"},
    {"parameter_linknames", "L", kCheckbox, 20, false, N | H | Fixed, "linknames"},
    {"parameter_longname", "Name", kLabel, 100, true, T | S | A, "longname"},
    {"parameter_scriptname", "Scripting Name", kLabel, 100, false, T | H | S | A, "scriptname"},
    {"parameter_shortname", "Short Name", kLabel, 80, true, T | H | S | A, "shortname"},
    {"parameter_type", "Type", kMenu, 50, true, T | H | S | A, "type"},
    {"parameter_range", "Range", kLabel, 60, true, T | H | S | A, "range"},
    {"parameter_modmode", "Mod Mode", kMenu, 80, false, T | H | S | A, "modmode"},
    {"parameter_modrange", "Mod Range", kLabel, 80, false, T | H | S | A, "modrange"},
    {"parameter_invisible", "Visibility", kMenu, 70, true, T | H | S | A, "invisible"},
    {"parameter_unitstyle", "Unit Style", kMenu, 70, true, T | H | S | A, "unitstyle"},
    {"parameter_units", "Custom Units", kLabel, 70, false, T | H | S | A, "units"},
    {"parameter_exponent", "Exponent", kLabel, 60, false, T | H | S | A, "exponent"},
    {"parameter_steps", "Steps", kLabel, 0, false, T | N | H | S | A, "steps"},
    {"parameter_speedlim", "Speedlim", kLabel, 0, false, T | N | H | S | A, "speedlim"},
    {"parameter_defer", "D", kCheckbox, 20, false, N | H | A | Fixed, "defer"},
    {"parameter_initial_enable", "I", kCheckbox, 20, true, N | H | Fixed, "initial_enable"},
    {"parameter_initial", "Initial Value", kLabel, 80, true, T | N | H | S | A, "initial"},
    {"parameter_liveval", "Lin Value", kLabel, 70, false, T | N | H | S | A, "liveval"},
    {"parameter_qorval", "Value", kLabel, 100, true, T | N | H | S | A | NoDrag, "qorval"},
};

// The columns whose cells follow the record's editing rules rather than
// the row.
const char *const kRuledColumns[] = {
    "parameter_type",     "parameter_initial_enable", "parameter_initial",  "parameter_range",
    "parameter_unitstyle", "parameter_units",         "parameter_exponent", "parameter_steps",
    "parameter_modmode",  "parameter_modrange",       "parameter_liveval",  "parameter_speedlim",
    "parameter_defer",    "parameter_linknames",      "parameter_invisible", "parameter_qorval",
};

const Column *column_named(symbol *name) {
    // Compares the text and not the symbol, so the table can hold plain strings. Null or an
    // unknown name gives null.
    for (const Column &c : kColumns)
        if (name && std::strcmp(c.name, name->name) == 0)
            return &c;
    return nullptr;
}

bool numeric_column(symbol *name) {
    const Column *c = column_named(name);
    return c && (c->flags & N);
}

// ---- names of enumerated values ----

struct Names {
    const char *attribute;
    std::vector<const char *> names;
};

// The position of a name is the stored value: "Enum" stands third and means a parameter_type of 2.
// Reordering or inserting names would change what existing values show and what edits store.
const Names kNames[] = {
    {"parameter_type", {"Float", "Int", "Enum", "Blob", "File"}},
    {"parameter_unitstyle",
     {"Int", "Float", "Time (ms)", "Frequency (Hz)", "Loudness (dB)", "Percent (%)", "Pan",
      "Semitone", "Midi Note", "Custom", "Native (Type)"}},
    {"parameter_modmode", {"None", "Unipolar", "Bipolar", "Additive", "Absolute"}},
    {"parameter_invisible", {"Automated and Stored", "Stored Only", "Hidden"}},
};

const Names *names_of(symbol *column) {
    for (const Names &n : kNames)
        if (column && std::strcmp(n.attribute, column->name) == 0)
            return &n;
    return nullptr;
}

// The index of a name in the table, or -1.
qlong index_of(const Names &n, const atom *value) {
    if (!value || atom_gettype(value) != ATOM_SYM || !atom_getsym(value))
        return -1;
    // Looks for the untranslated names; shown_index tries the translated ones before coming here.
    for (size_t i = 0; i < n.names.size(); i++)
        if (std::strcmp(n.names[i], atom_getsym(value)->name) == 0)
            return qlong(i);
    return -1;
}

// The name of the record's value, or null outside the table.
const char *enum_name(param_object *r, const Names &n) {
    const qlong v = object_attr_getlong(r, sym(n.attribute));
    // A negative value or one past the table gives null, which callers show as blank.
    return v >= 0 && size_t(v) < n.names.size() ? n.names[size_t(v)] : nullptr;
}

// ---- Blob and File rows ----

bool is_numeric(param_object *r) { return param_type_is_numeric(r->type); }

// The columns a Blob or File row shows (besides its type).
bool shown_for_blob_or_file(param_object *r, symbol *column) {
    static const char *const file_columns[] = {"parameter_longname",       "parameter_order",
                                               "parameter_linknames",      "parameter_qorval",
                                               "parameter_initial_enable", "parameter_initial"};
    for (const char *name : file_columns)
        if (std::strcmp(name, column->name) == 0)
            return true;
    // A Blob row shows two columns more than a File row: the short name and the visibility.
    return r->type == PARAM_TYPE_BLOB && (column == sym("parameter_shortname") ||
                                          column == sym("parameter_invisible"));
}

qlong entry_count(param_object *r, dictionary *d) {
    // For a pattrstorage owner the count is that of the slots, which lie two levels down under
    // "pattrstorage" and "slots". If either level is missing the count is 0. Other owners have the
    // entries of the dictionary itself counted.
    if (r->owner && object_classname(r->owner) == sym("pattrstorage")) {
        object *inner = nullptr, *slots = nullptr;
        if (dictionary_getdictionary(d, sym("pattrstorage"), &inner) != QERR_NONE || !inner ||
            dictionary_getdictionary(reinterpret_cast<dictionary *>(inner), sym("slots"), &slots) !=
                QERR_NONE ||
            !slots)
            return 0;
        return dictionary_getentrycount(reinterpret_cast<dictionary *>(slots));
    }
    return dictionary_getentrycount(d);
}

dictionary *as_dictionary(const atom *a) {
    // The class of the object is checked before the cast, since the atom may hold an object of
    // another kind.
    if (atom_gettype(a) != ATOM_OBJ || !atom_getobj(a))
        return nullptr;
    auto *o = static_cast<object *>(atom_getobj(a));
    return object_classname(o) == sym("dictionary") ? reinterpret_cast<dictionary *>(o) : nullptr;
}

// The record's attribute as atoms; empty when it has none.
struct Value {
    qlong argc = 0;
    atom *argv = nullptr;
    Value(param_object *r, symbol *column) {
        // The null argv makes the call allocate the atoms, which this object then owns. After a
        // failure both fields are reset, so an empty value looks the same however it came about.
        if (object_attr_getvalueof(r, column, &argc, &argv) != QERR_NONE) {
            argc = 0;
            argv = nullptr;
        }
    }
    ~Value() {
        if (argv)
            sysmem_freeptr(argv);
    }
    // A copy would free the same atoms a second time.
    Value(const Value &) = delete;
    Value &operator=(const Value &) = delete;
};

void write_text(char *text, qlong size, const char *what) {
    // The text goes through "%s" because names such as "Percent (%)" would otherwise be read as
    // format directives. Text that is too long is cut and still terminated.
    std::snprintf(text, size_t(size), "%s", what);
}

void atoms_text(const Value &v, char *text, qlong size) {
    // Passing a size and a buffer that are already set makes atom_gettext write into the caller's
    // text instead of allocating its own. With no atoms the text is left as the caller cleared it.
    qlong room = size;
    char *out = text;
    if (v.argc > 0)
        atom_gettext(v.argc, v.argv, &room, &out, 1);
}

void blob_or_file_text(param_object *r, symbol *column, char *text, qlong size) {
    // The type comes first because it is shown even for a record without an owner; the other
    // columns need one.
    if (column == sym("parameter_type")) {
        write_text(text, size, r->type == PARAM_TYPE_BLOB ? "Blob" : "File");
        return;
    }
    if (!r->owner || !shown_for_blob_or_file(r, column))
        return;
    Value v(r, column);
    if (v.argc < 1) {
        write_text(text, size, "empty");
    } else if (atom_gettype(v.argv) == ATOM_OBJ && !atom_getobj(v.argv)) {
        write_text(text, size, "empty");
    } else if (dictionary *d = as_dictionary(v.argv)) {
        const qlong n = entry_count(r, d);
        // One entry has its own wording: a count of 1 gives "1 entry", 3 gives "3 entries", each
        // through the translation.
        if (n == 1)
            write_text(text, size, str_tr("1 entry"));
        else
            std::snprintf(text, size_t(size), str_tr("%ld entries"), long(n));
    } else {
        atoms_text(v, text, size);
    }
}

// ---- client messages ----

void getcelltext(t_param_hub_windata *, symbol *column, t_rowref row, char *text, qlong size) {
    param_object *r = record_of(row);
    if (!text || size <= 0 || !r || !column)
        return;
    // Cleared before anything else, so that each later return without text leaves a blank cell and
    // not the buffer's old content.
    text[0] = 0;
    if (!is_numeric(r)) {
        blob_or_file_text(r, column, text, size);
        return;
    }
    if (const Names *n = names_of(column)) {
        if (const char *name = enum_name(r, *n))
            write_text(text, size, name);
        return;
    }
    // This cell has no text; tool_paint draws it.
    if (column == sym("tool"))
        return;
    atoms_text(Value(r, column), text, size);
}

// The count works both ways: on entry it is the room in argv, on return the number of atoms
// written. Past the first check there is always at least one atom.
void getcellvalue(t_param_hub_windata *, symbol *column, t_rowref row, qlong *argc, atom *argv) {
    param_object *r = record_of(row);
    if (!argc || !argv || *argc < 1 || !r || !column)
        return;
    const qlong capacity = *argc;
    *argc = 0;
    // The type names every record's type; a Blob or File row's menu cell
    // shows this value as its text.
    const Names *n = names_of(column);
    if (n && (is_numeric(r) || column == sym("parameter_type"))) {
        const char *name = enum_name(r, *n);
        atom_setsym(argv, sym(name ? name : ""));
        *argc = 1;
        return;
    }
    if (is_numeric(r) || (r->owner && shown_for_blob_or_file(r, column))) {
        Value v(r, column);
        // A dictionary is replaced by a short text, so the cell gets a symbol and not an object.
        // This wording has no singular, unlike the one in blob_or_file_text.
        if (v.argc > 0 && !is_numeric(r) && as_dictionary(v.argv)) {
            char text[64];
            std::snprintf(text, sizeof text, "%lld entries",
                          static_cast<long long>(entry_count(r, as_dictionary(v.argv))));
            atom_setsym(argv, sym(text));
            *argc = 1;
            return;
        }
        *argc = std::min(v.argc, capacity);
        // Copied before the destructor frees the source, and no further than the caller's room:
        // five atoms with room for one give one.
        for (qlong i = 0; i < *argc; i++)
            argv[i] = v.argv[i];
    }
    // Reached when the attribute is empty or the column is not shown for this row. Numeric columns
    // then answer 0, so that they keep comparing as numbers, and the others "empty".
    if (*argc == 0) {
        if (numeric_column(column))
            atom_setlong(argv, 0);
        else
            atom_setsym(argv, sym("empty"));
        *argc = 1;
    }
}

// Applies the record's rules to whichever column is asked about, and does not look at the stale
// mark. cell_enabled differs in both points.
bool editable(t_param_hub_windata *x, symbol *column, param_object *r) {
    return !x->disabled && r && param_object_display_enabled(r, column);
}

qlong getcelleditable(t_param_hub_windata *x, symbol *column, t_rowref row) {
    return editable(x, column, record_of(row)) ? 1 : 0;
}

void getcelltextcolor(t_param_hub_windata *x, symbol *column, t_rowref row, jrgba *color) {
    // The colour is written only for cells that cannot be edited; otherwise the caller's colour
    // stands.
    if (color && !editable(x, column, record_of(row)))
        jcolor_getcolor(sym("inspector_disabled_text"), color, nullptr);
}

// The enabled flags of the modulation menu: the owner's own setting
// first, else by type.
void modmode_enabled(param_object *r, char *on, qlong n) {
    object *valueof = param_object_valueof_attr(r);
    qlong argc = 0;
    atom *argv = nullptr;
    // The owner's enum flags win when it supplies them. Flags it leaves out count as off: three
    // flags for the five names disable the last two.
    if (valueof && object_attr_getenumenabled(valueof, sym("parameter_modmode"), &argc, &argv) ==
                       QERR_NONE) {
        for (qlong i = 0; i < n; i++)
            on[i] = i < argc && atom_getlong(argv + i) ? 1 : 0;
        if (argv)
            sysmem_freeptr(argv);
        return;
    }
    // By type, a Float may use every mode and an Int only the first and fifth, "None" and
    // "Absolute". Other types get none.
    for (qlong i = 0; i < n; i++)
        on[i] = r->type == PARAM_TYPE_FLOAT ? 1 : r->type == PARAM_TYPE_INT && (i == 0 || i == 4);
}

void getcellmenu(t_param_hub_windata *, symbol *column, t_rowref row, qlong *argc, atom *argv,
                 char **enabled, qlong *current) {
    param_object *r = record_of(row);
    if (!argc || !argv || !r)
        return;
    // The room is kept aside because the count is zeroed at once, so a column without a menu
    // returns none.
    const qlong capacity = *argc;
    *argc = 0;
    if (current)
        *current = -1;
    std::vector<const char *> items;
    std::vector<char> on;
    if (column == sym("tool")) {
        // The order matters: tool_setvalue acts on the index of the chosen item, and the separator
        // takes index 1.
        items = {"Reveal in Patcher", "-", "Set to Initial Value", "Update Initial Value"};
        on = {1, 0, char(r->initial ? 1 : 0), 1};
    } else if (column == sym("parameter_type")) {
        // At 0 no type may be chosen and the menu stays empty. Otherwise 1 enables the three
        // number types, 2 adds Blob, and 3 leaves Blob alone. File is listed but not offered.
        if (r->type_enable != 0) {
            items = names_of(column)->names;
            const bool numbers = r->type_enable != 3;
            on = {numbers, numbers, numbers, char(r->type_enable > 1), 0};
        }
    } else if (column == sym("parameter_modmode")) {
        items = names_of(column)->names;
        on.resize(items.size());
        modmode_enabled(r, on.data(), qlong(on.size()));
    } else if (column == sym("parameter_invisible")) {
        items = names_of(column)->names;
        // Automation is only for numeric types, so the first choice is off for Blob and File.
        on = {char(is_numeric(r)), 1, 1};
    } else if (column == sym("parameter_unitstyle")) {
        items = names_of(column)->names;
        on.assign(items.size(), 1);
    } else {
        return;
    }
    // Names and flags are both cut to the caller's room, so the two arrays stay in step.
    const qlong n = std::min<qlong>(qlong(items.size()), capacity);
    for (qlong i = 0; i < n; i++)
        atom_setsym(argv + i, gensym_tr(items[size_t(i)]));
    *argc = n;
    // The flags are copied to fresh memory that passes to the caller, because the local vector
    // ends with this call. An empty menu gives null.
    if (!enabled)
        return;
    *enabled = n > 0 ? static_cast<char *>(sysmem_newptr(n)) : nullptr;
    if (*enabled)
        std::memcpy(*enabled, on.data(), size_t(n));
}

void *getrowobject(t_param_hub_windata *, t_rowref row) { return row; }

void component(qlong kind, qlong options, qlong *comp, qlong *opts) {
    if (comp)
        *comp = kind;
    if (opts)
        *opts = options;
}

bool ruled(symbol *column) {
    for (const char *name : kRuledColumns)
        if (column && std::strcmp(name, column->name) == 0)
            return true;
    return false;
}

// Whether the cell is drawn enabled: the row's state, and for the ruled
// columns the record's editing rules.
bool cell_enabled(t_param_hub_windata *x, symbol *column, param_object *r) {
    // Without a live record, or with the whole box disabled, no column's rule is even asked.
    if (x->disabled || !r || r->bogus)
        return false;
    // Columns outside the ruled list follow the row alone, so their cells count as enabled here.
    return !ruled(column) || param_object_display_enabled(r, column);
}

// A cell is made in the state its row and rules give it, so the rows
// need no enabling as they are added: only cells already made are told
// of a change.
void rowcomponent(t_param_hub_windata *x, symbol *column, t_rowref row, qlong *comp, qlong *opts, symbol **) {
    const Column *c = column_named(column);
    if (!c)
        return;
    // The tool column gets a base option of its own; the disabled bit is added on top of it, so
    // neither setting overwrites the other.
    qlong options = c->kind == kMenu && std::strcmp(c->stem, "tool") == 0 ? kToolOptions : 0;
    if (!cell_enabled(x, column, record_of(row)))
        options |= qlong(cellflags::disabled);
    component(c->kind, options, comp, opts);
}

// ---- edits ----

// The owner's entry of that key ("#P" its patcher, "#B" its box), or null.
object *owner_entry(param_object *r, const char *key) {
    void *found = nullptr;
    // Null also covers a record without an owner, so callers need only test the result.
    if (!r || !r->owner || object_obex_lookup(r->owner, sym(key), &found) != QERR_NONE)
        return nullptr;
    return static_cast<object *>(found);
}

object *controller_of(param_object *r) {
    object *patcher = owner_entry(r, "#P");
    return patcher ? jpatcher_get_controller(patcher) : nullptr;
}

void send_edit(param_object *r, symbol *attribute, qlong argc, atom *argv) {
    object *c = controller_of(r);
    // The controller finds the parameter by its long name, so without a name or a controller the
    // edit is dropped without a message.
    if (c && r->longname)
        jpatchercontroller_setparameterattr(c, r->longname, attribute, argc, argv);
}

enum class Convert { Long, Float, Atoms, Symbol, Named, UnitStyle };

// Decides what form a cell's value must have before it is sent. Columns not named here, such as
// the range, keep their atoms as they are.
Convert conversion_of(symbol *column) {
    static const char *const longs[] = {"parameter_order", "parameter_linknames",
                                        "parameter_initial_enable", "parameter_steps",
                                        "parameter_defer"};
    static const char *const floats[] = {"parameter_liveval", "parameter_exponent",
                                         "parameter_speedlim"};
    for (const char *name : longs)
        if (column == sym(name))
            return Convert::Long;
    for (const char *name : floats)
        if (column == sym(name))
            return Convert::Float;
    if (column == sym("parameter_units"))
        return Convert::Symbol;
    // Must be tested before names_of, which knows this column too and would give it the plain
    // named conversion with its different fallback.
    if (column == sym("parameter_unitstyle"))
        return Convert::UnitStyle;
    if (names_of(column))
        return Convert::Named;
    return Convert::Atoms;
}

// The value a menu offered is its (translated) name: it is compared with
// the names as shown.
qlong shown_index(const Names &n, const atom *value) {
    if (!value || atom_gettype(value) != ATOM_SYM || !atom_getsym(value))
        return -1;
    for (size_t i = 0; i < n.names.size(); i++)
        if (gensym_tr(n.names[i]) == atom_getsym(value))
            return qlong(i);
    // Also accepts the untranslated name, so a value given in the table's own wording still finds
    // its index.
    return index_of(n, value);
}

void *setvalue(t_param_hub_windata *, symbol *column, t_rowref row, qlong argc, atom *argv) {
    param_object *r = record_of(row);
    if (!r || !column)
        return nullptr;
    // Null when the cell sent nothing; each single-value conversion below then falls back to 0, an
    // empty symbol or its default index.
    const atom *first = argc > 0 && argv ? argv : nullptr;
    atom one;
    switch (conversion_of(column)) {
    case Convert::Long:
        atom_setlong(&one, first ? atom_getlong(first) : 0);
        break;
    case Convert::Float:
        atom_setfloat(&one, first ? atom_getfloat(first) : 0);
        break;
    case Convert::Symbol:
        atom_setsym(&one, first && atom_gettype(first) == ATOM_SYM && atom_getsym(first)
                              ? atom_getsym(first)
                              : sym(""));
        break;
    case Convert::Named:
        // "Bipolar" is sent as 2. An unknown name gives -1, which is raised to 0, the first
        // choice.
        atom_setlong(&one, std::max<qlong>(shown_index(*names_of(column), first), 0));
        break;
    case Convert::UnitStyle: {
        const qlong i = shown_index(*names_of(column), first);
        // Here the last entry is the fallback: "Pan" is sent as 6, while an unknown name becomes
        // 10, "Native (Type)".
        atom_setlong(&one, i >= 0 && i < 10 ? i : 10);
        break;
    }
    case Convert::Atoms:
        // Sends the whole list rather than one converted atom, so a range keeps both its ends.
        send_edit(r, column, argc, argv);
        return nullptr;
    }
    send_edit(r, column, 1, &one);
    return nullptr;
}

// Carries out the choice made in the tool menu. The argument is the item's index in the list from
// getcellmenu, and an index without a case here does nothing.
void *tool_setvalue(t_param_hub_windata *, symbol *, t_rowref row, qlong argc, atom *argv) {
    param_object *r = record_of(row);
    if (!r || argc < 1 || !argv)
        return nullptr;
    switch (atom_getlong(argv)) {
    case 0: {
        object *box = owner_entry(r, "#B"), *patcher = owner_entry(r, "#P");
        // Showing the object needs its box, its patcher and an open view; if one is missing
        // nothing happens.
        if (box && patcher)
            if (object *view = jpatcher_get_firstview(patcher))
                object_method(view, sym("tinge"), box);
        break;
    }
    case 2:
        // The value is set on the owner directly and not through the editing controller. It
        // requires the initial value to be enabled and to hold at least one atom.
        if (r->owner && r->initial_enable && r->initial && atomarray_getsize(r->initial) > 0) {
            qlong n = 0;
            atom *values = nullptr;
            atomarray_getatoms(r->initial, &n, &values);
            object_attr_setvalueof(r->owner, sym("valueof"), n, values);
        }
        break;
    case 3:
        if (!r->owner)
            break;
        // With the initial value already enabled the current value is stored as the initial one;
        // otherwise this choice only turns the setting on.
        if (r->initial_enable)
            object_parameter_current_to_initial(r->owner);
        else
            object_attr_setchar(r, sym("parameter_initial_enable"), 1);
        break;
    default:
        break;
    }
    return nullptr;
}

// The tool glyph: a teal disc (grey for a stale record) with a white "p".
void tool_paint(t_param_hub_windata *x, object *view, symbol *, t_rowref row, qlong, qlong,
                double width, double) {
    param_object *r = record_of(row);
    t_jgraphics *g = view ? patcherview_get_jgraphics(view) : nullptr;
    if (!r || !g)
        return;
    // The drawing hangs on the width alone: at 21 the centre is 10.5 and the disc runs from 2.5 to
    // 15.5 in both directions. The row height is not used.
    const double c = width / 2;
    if (r->bogus)
        jgraphics_set_source_rgba(g, 0.5, 0.5, 0.5, 1);
    else
        jgraphics_set_source_rgba(g, 61 / 255., 164 / 255., 181 / 255., 1);
    jgraphics_ellipse(g, c - 8, c - 8, 13, 13);
    jgraphics_fill(g);
    // Made on the first paint and kept until windata_free. Its position comes from that first
    // width, which holds because the tool column has a fixed width.
    if (!x->toolglyph) {
        x->toolglyph = jtextlayout_create();
        t_jfont *font =
            jfont_create("Arial", JGRAPHICS_FONT_SLANT_ITALIC, JGRAPHICS_FONT_WEIGHT_BOLD, 10);
        if (x->toolglyph && font) {
            const jrgba white = {1, 1, 1, 1};
            jtextlayout_settextcolor(x->toolglyph, &white);
            jtextlayout_set(x->toolglyph, "p", font, c - 5, c - 10, 20, 20,
                            t_jgraphics_text_justification(JGRAPHICS_TEXT_JUSTIFICATION_LEFT |
                                                           JGRAPHICS_TEXT_JUSTIFICATION_TOP),
                            JGRAPHICS_TEXTLAYOUT_NOWRAP);
        }
        jfont_destroy(font);
    }
    if (x->toolglyph)
        jtextlayout_draw(x->toolglyph, g);
}

// ---- selection, sorting, clues ----

void selectedrow(t_param_hub_windata *, t_rowref row) {
    param_object *r = record_of(row);
    object *owner = r ? r->owner : nullptr;
    if (owner)
        object_show_ifvisible(1, &owner, nullptr);
}

void sortdata(t_param_hub_windata *, symbol *, t_jdv_sortrec *settings) {
    if (settings)
        g_sort = *settings;
}

// Called as the data view's comparison, without the box.
qlong order_sort(void *a, void *b) {
    const qlong before = param_hub_param_sort_byorder(a, b);
    // A nonzero direction keeps the hub's answer and zero turns it round.
    return g_sort.direction ? before : !before;
}

void columnclue(t_param_hub_windata *, t_jcolumn *column, void *, char **title, char **text,
                char *ismessage) {
    // The strings handed out below belong to symbols, so the caller must neither change nor free
    // them, although their type would allow it.
    if (!column || !title || !text)
        return;
    *title = const_cast<char *>(sym("paramswindow")->name);
    *text = const_cast<char *>(jcolumn_getname(column)->name);
    if (ismessage)
        *ismessage = 1;
}

void cellclue(t_param_hub_windata *, symbol *column, t_rowref, char **title, char **text,
              char *ismessage, char *) {
    if (!column || !title || !text)
        return;
    *title = const_cast<char *>(sym("paramswindow")->name);
    *text = const_cast<char *>(column->name);
    if (ismessage)
        *ismessage = 1;
}

// ---- notifications ----

void enable_row(t_param_hub_windata *x, param_object *r) {
    // A row is enabled when neither the box is disabled nor the record marked stale. The record's
    // editing rules are applied cell by cell in windata_enable_cells.
    jdataview_enablerow(x->dv, r, !x->disabled && !r->bogus);
}

void add_record(t_param_hub_windata *x, param_object *r) {
    // The row has to exist before it or its cells can be enabled, and sorting comes last so that
    // the new row finds its place.
    jdataview_addrow(x->dv, r);
    enable_row(x, r);
    windata_enable_cells(x, &r->ob);
    jdataview_resort(x->dv);
}

void modified(t_param_hub_windata *x, param_object *r, symbol *name, object *attr) {
    if (!name)
        return;
    // Staleness affects the whole row, so the row is enabled or disabled as one.
    if (name == sym("parameter_bogus")) {
        enable_row(x, r);
    } else if (name == sym("parameter_linknames")) {
        // A change of the link setting is shown in the name cell, so that one is redrawn.
        jdataview_redrawcell(x->dv, sym("parameter_longname"), r);
    } else if (name == sym("parameter_type") || name == sym("parameter_modmode") ||
               name == sym("parameter_initial_enable") || name == sym("parameter_unitstyle") ||
               name == sym("parameter_invisible")) {
        // These attributes feed the editing rules of other columns, so all ruled cells of the
        // record are set again and not just the changed one.
        windata_enable_cells(x, &r->ob);
    } else {
        auto *shown = attr ? static_cast<symbol *>(object_method(attr, sym("getname"))) : nullptr;
        // The attribute's own name is preferred when the object was sent along; the name in the
        // message is the fallback.
        jdataview_redrawcell(x->dv, shown ? shown : name, r);
    }
    // Sorting again is needed only if the changed attribute is the sort key. The id must be above
    // 0 before it is turned into a name.
    if (qlong id = jdataview_getsortcolumn(x->dv); id > 0 && jdataview_id2colname(x->dv, id) == name)
        jdataview_resort(x->dv);
}

void *windata_notify(t_param_hub_windata *x, symbol *s, symbol *msg, void *sender, void *data) {
    // Messages from the data view end here and are not passed to jbox_notify.
    if (x->dv && sender == x->dv) {
        // While busy is set the columns are still being built, and the visibility changes that
        // causes are ignored.
        if (msg == sym("visibilitychanged") && !x->busy) {
            windata_enable_all(x);
            object_notify(x, sym("visibilitychanged"), nullptr);
        }
        return nullptr;
    }
    if (x->dv && data && msg == sym("param_add")) {
        add_record(x, static_cast<param_object *>(data));
    } else if (x->dv && data && msg == sym("param_remove")) {
        jdataview_deleterow(x->dv, data);
    } else if (x->dv && data && msg == sym("param_modify")) {
        // The data is an array of three pointers in this order: the record, the attribute's name
        // and the attribute object, which may be null.
        void **words = static_cast<void **>(data);
        modified(x, static_cast<param_object *>(words[0]), static_cast<symbol *>(words[1]),
                 static_cast<object *>(words[2]));
    } else if (x->dv && msg == sym("param_valuechanged")) {
        // The message names no record, so both value columns are redrawn for all rows.
        jdataview_redrawcolumn(x->dv, sym("parameter_liveval"));
        jdataview_redrawcolumn(x->dv, sym("parameter_qorval"));
    } else if (msg == sym("free") && sender && sender != x) {
        // The sender is about to go, so the box lets go of it and keeps no dangling attachment.
        object_detach_byptr(x, sender);
    }
    return jbox_notify(&x->b, s, msg, sender, data);
}

qerr disabled_set(t_param_hub_windata *x, void *, qlong argc, atom *argv) {
    if (argc > 0 && argv)
        windata_setdisabled(x, atom_getlong(argv) != 0);
    return QERR_NONE;
}

// ---- building ----

void add_columns(t_param_hub_windata *x) {
    for (const Column &col : kColumns) {
        t_jcolumn *c = jdataview_addcolumn(x->dv, sym(col.name), nullptr);
        // A column the view will not add is skipped and the rest are still built.
        if (!c)
            continue;
        jcolumn_setlabel(c, gensym_tr(col.label));
        if (col.width > 0)
            jcolumn_setwidth(c, col.width);
        // A fixed column gets equal limits: the tool column has 21 for both and cannot be resized.
        // Others range from 0 to 9999, so the type column starts at 50 and can be dragged either
        // way.
        jcolumn_setminwidth(c, col.flags & Fixed ? col.width : 0);
        jcolumn_setmaxwidth(c, col.flags & Fixed ? col.width : kMaxWidth);
        jcolumn_setvisible(c, col.shown);
        jcolumn_setnumeric(c, (col.flags & N) != 0);
        jcolumn_sethideable(c, (col.flags & H) != 0);
        jcolumn_setsortable(c, (col.flags & S) != 0);
        jcolumn_setautosize(c, (col.flags & A) != 0);
        if (col.flags & NoDrag || std::strcmp(col.name, "tool") == 0)
            jcolumn_setdraggable(c, 0);
        jcolumn_setcellcluemsg(c, sym("cellclue"));
        if (col.flags & T)
            jcolumn_setcelltextcolormsg(c, sym("getcelltextcolor"));
        char message[64];
        // These names must match the ones windata_make_class registers, which are formed from the
        // same stems; a mismatch would leave the column's cells without a handler.
        std::snprintf(message, sizeof message, "%s_rowcomponent", col.stem);
        jcolumn_setrowcomponentmsg(c, sym(message));
        std::snprintf(message, sizeof message, "%s_setvalue", col.stem);
        jcolumn_setvaluemsg(c, sym(message), nullptr, nullptr);
    }
    jcolumn_setcustompaint(jdataview_getnamedcolumn(x->dv, sym("tool")), sym("tool_paint"));
    // This column is ordered by the hub's own comparison, which order_sort wraps with the
    // direction of the sort.
    jcolumn_setcustomsort(jdataview_getnamedcolumn(x->dv, sym("parameter_order")),
                          sym("order_sort"));
}

void initdataview(t_param_hub_windata *x) {
    // Held until the view is complete, so that windata_notify does not react to changes made while
    // building.
    x->busy = 1;
    x->dv = table_viewer_dataview(&x->b, x->rowheight);
    if (x->dv) {
        jdataview_setdragenabled(x->dv, 1);
        jdataview_setcolumnheadercluemsg(x->dv, sym("columnclue"));
        jdataview_setautosizerightcolumn(x->dv, 1);
        jdataview_setshowcolumnheadercaptions(x->dv, 1);
        add_columns(x);
        // Attaching is what brings the data view's notifications to windata_notify; windata_free
        // undoes it.
        object_attach_byptr_register(x, x->dv, sym("nobox"));
    }
    x->busy = 0;
}

void *windata_new(symbol *, qlong argc, atom *argv) {
    auto *x = table_viewer_alloc<t_param_hub_windata>(g_class, kNewFlags, argc, argv);
    if (!x)
        return nullptr;
    // The data view is built before the box is declared ready, so whatever that sets off finds it
    // in place.
    initdataview(x);
    jbox_ready(&x->b);
    return x;
}

void windata_free(t_param_hub_windata *x) {
    if (x->dv) {
        // Detached before the view is freed, so its closing notification does not reach a box that
        // is being taken apart.
        object_detach_byptr(x, x->dv);
        object_free(x->dv);
    }
    x->dv = nullptr;
    if (x->toolglyph)
        jtextlayout_destroy(x->toolglyph);
    x->toolglyph = nullptr;
    // Last, because the steps above still use the box.
    jbox_free(&x->b);
}

void windata_make_class() {
    qorclass *c = class_new("param_hub_windata", as_method(windata_new), as_method(windata_free),
                            sizeof(t_param_hub_windata), nullptr,
                            ATOM_GIMME, 0);
    if (!c)
        return;
    jbox_initclass(c, kClassFlags);
    c->c_flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    using Methods = TableViewerMethods<t_param_hub_windata>;
    const struct {
        const char *name;
        method m;
    } methods[] = {
        {"notify", as_method(windata_notify)},
        {"newpatcherview", as_method(Methods::newpatcherview)},
        {"freepatcherview", as_method(Methods::freepatcherview)},
        {"containersizechange", as_method(jdataview_containersizechange)},
        {"getcelltext", as_method(getcelltext)},
        {"getcellvalue", as_method(getcellvalue)},
        {"getcellmenu", as_method(getcellmenu)},
        {"getcelleditable", as_method(getcelleditable)},
        {"getcelltextcolor", as_method(getcelltextcolor)},
        {"getrowobject", as_method(getrowobject)},
        {"selectedrow", as_method(selectedrow)},
        {"sortdata", as_method(sortdata)},
        {"order_sort", as_method(order_sort)},
        {"columnclue", as_method(columnclue)},
        {"cellclue", as_method(cellclue)},
        {"tool_paint", as_method(tool_paint)},
        {"tool_setvalue", as_method(tool_setvalue)},
    };
    for (const auto &m : methods)
        class_addmethod(c, m.m, m.name, ATOM_CANT, 0);
    for (const Column &col : kColumns) {
        char message[64];
        std::snprintf(message, sizeof message, "%s_rowcomponent", col.stem);
        // One function serves all columns; it receives the column's name and looks up the rest.
        class_addmethod(c, as_method(rowcomponent), message, ATOM_CANT, 0);
        // The tool column has its own set-value method in the table above, as its menu runs
        // actions and edits no attribute.
        if (std::strcmp(col.stem, "tool") == 0)
            continue;
        std::snprintf(message, sizeof message, "%s_setvalue", col.stem);
        class_addmethod(c, as_method(setvalue), message, ATOM_CANT, 0);
    }
    // The data view can be read as an attribute but not set by the user, and it is kept out of the
    // saved dictionary because it is a live object.
    class_addattr(c, attr_offset_new(sym("dv"), sym("object"),
                                     ATTR_FLAG_USER_NOSET | ATTR_FLAG_NODICTIONARY, nullptr,
                                     nullptr, offsetof(t_param_hub_windata, dv)));
    class_addattr(c, attr_offset_new(sym("rowheight"), sym("float64"), 0, nullptr, nullptr,
                                     offsetof(t_param_hub_windata, rowheight)));
    class_attr_addattr_parse(c, sym("rowheight"), sym("default"), sym("float64"), 0, "18");
    // The custom setter is needed because storing the flag alone would leave the cells already
    // made in their old state.
    class_addattr(c, attr_offset_new(sym("disabled"), sym("char"), 0, nullptr,
                                     as_method(disabled_set),
                                     offsetof(t_param_hub_windata, disabled)));
    table_viewer_addcolour(c, "frgba", offsetof(t_param_hub_windata, frgba), "1. 1. 1. 1.");
    table_viewer_addcolour(c, "brgba", offsetof(t_param_hub_windata, brgba), "1. 1. 1. 1.");
    class_attr_addattr_parse(c, sym("patching_rect"), sym("default"), sym("float64"), 0,
                             "0. 0. 200. 200.");
    class_register(sym("box"), c);
    g_class = c;
}

} // namespace

void windata_initclass() {
    // Safe to call repeatedly: the class is built on the first call only, and g_class must be set
    // before windata_new can allocate a box.
    static std::once_flag once;
    std::call_once(once, windata_make_class);
}

void windata_setdisabled(t_param_hub_windata *x, bool disabled) {
    if (!x)
        return;
    // Stored before the rows are visited, since enable_row and cell_enabled both read it.
    x->disabled = disabled ? 1 : 0;
    windata_enable_all(x);
}

void windata_enable_cells(t_param_hub_windata *x, object *record) {
    auto *r = reinterpret_cast<param_object *>(record);
    if (!x || !x->dv || !r)
        return;
    // Only the ruled columns are visited; the cells of the others follow their row.
    for (const char *name : kRuledColumns)
        jdataview_enablecell(x->dv, sym(name), r, cell_enabled(x, sym(name), r));
}

void windata_enable_all(t_param_hub_windata *x) {
    if (!x || !x->dv)
        return;
    // The rows of all sections are collected first and enabled afterwards, so the view's own lists
    // are not being walked while its cells change. If collecting stops early, no row has been
    // touched.
    std::vector<t_rowref> rows;
    for (qlong i = 0; i < jdataview_numsections(x->dv); i++)
        if (!edge([&] {
                for (t_rowref row : jdataview_storedrows(jdataview_getnthsection(x->dv, i)))
                    rows.push_back(row);
            }))
            return;
    for (t_rowref row : rows) {
        enable_row(x, record_of(row));
        windata_enable_cells(x, static_cast<object *>(row));
    }
}

void windata_addsomerows(t_param_hub_windata *x, qlong count, object **records) {
    // An empty or null list is ignored, so a search without matches needs no special case.
    if (!x || !x->dv || count <= 0 || !records)
        return;
    // Their cells are made later, enabled or not as they are asked for.
    jdataview_addrows(x->dv, count, reinterpret_cast<t_rowref *>(records));
}

// Replaces the rows with the records whose long or short name contains the text. The match is
// case-sensitive, and null or empty text keeps every record.
void windata_search(t_param_hub_windata *x, object *hub, const char *text) {
    if (!x || !x->dv)
        return;
    qlong n = 0;
    object **records = nullptr;
    param_hub_getparamarray(hub, &n, &records);
    qlong kept = 0;
    const bool all = !text || !*text;
    for (qlong i = 0; i < n; i++) {
        auto *r = reinterpret_cast<param_object *>(records[i]);
        const bool match = all || (r->longname && std::strstr(r->longname->name, text)) ||
                           (r->shortname && std::strstr(r->shortname->name, text));
        if (match)
            records[kept++] = records[i];
    }
    // Cleared just before adding, so no record appears twice.
    jdataview_clear(x->dv);
    windata_addsomerows(x, kept, records);
    // Only the array is freed here; the records stay with the hub and go on serving as rows.
    if (records)
        sysmem_freeptr(records);
}

} // namespace qor::paramwin
