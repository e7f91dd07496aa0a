/*
** midiaudio/setup/deviceviewer.cpp
** The "deviceviewer" box of the MIDI Setup window: the client of its data
** view, one row per port that is not marked deleted. It follows the layer
** as every MIDI object does, so a port that changes or goes is redrawn or
** removed at once.
*/
#include "midiaudio/setup/midisetup.h"

#include "midiaudio/midi/midi_layer.h"

#include "core/classes/class_record.h"
#include "dataview/table/cells/data_table_flags.h"
#include "dataview/table/table_window.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/jbox.h"
#include "qor/jdataview.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/translation.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <mutex>
#include <new>

namespace qor::midi {
namespace {

// Shows the MIDI ports as a table with a section for inputs and one for outputs, and turns edits
// of its cells into port changes. Creation builds the data view, fills it from the layer's port
// lists and then follows the ports, whose messages remove or redraw single rows. The data view
// calls the cell methods by message name with a row reference, which leads to a DevDisplay and
// from there to its port. Two vectors own the rows, while the data view merely refers to them, so
// a row has to leave the view before it is freed.
constexpr qlong kViewerClassFlags = JBOX_COLOR | JBOX_FONTATTR;
constexpr qlong kViewerNewFlags = JBOX_DRAWFIRSTIN | JBOX_NODRAWBOX | JBOX_DRAWINLAST | JBOX_GROWBOTH;
constexpr qlong kCheckBoxComponent = 1;
constexpr qlong kMenuComponent = 5;
// Letters are numbered from 1 for "a" to 26 for "z"; 0 means the port has none.
constexpr qlong kLetters = 26;
// Offsets go in steps of 16, so the 20 menu items run from 0 to 304.
constexpr qlong kOffsets = 20;
constexpr qlong kItalic = 2; // the text style bit of italics

qorclass *g_class = nullptr;

symbol *sym(const char *text) { return gensym(text); }

// Null when the reference yields no row, which the cell methods test before they touch the port.
t_midiportinfo *port_of(t_rowref rr) {
    DevDisplay *row = devdisplay_of(rr);
    return row ? row->port : nullptr;
}

// May be null, since the vectors are allocated without throwing; callers check before use.
std::vector<DevDisplay *> *rows_of(DeviceViewer *x, bool isinput) {
    return isinput ? x->inrows : x->outrows;
}

void add_port(DeviceViewer *x, t_midiportinfo *p) {
    std::vector<DevDisplay *> *rows = rows_of(x, p->isinput);
    // Without a vector no row is made, as nothing would own it and free it later.
    DevDisplay *row = rows ? devdisplay_new(p, x) : nullptr;
    if (!row)
        return;
    rows->push_back(row);
    jdataview_addrowtosection(x->dv, p->isinput ? x->inputs : x->outputs, devdisplay_row(row));
}

// Appends to whatever rows are there, so a caller that refills must clear the old ones first, as
// deviceviewer_rebuild does.
void fill(DeviceViewer *x) {
    if (!x->dv || !x->layer)
        return;
    for (const char *message : {"getinports", "getoutports"}) {
        auto *list = static_cast<PortList *>(object_method(x->layer, sym(message)));
        if (!list)
            continue;
        // The loop runs over a copy, so a change to the layer's list while rows are being made
        // cannot upset the iteration.
        const PortList ports = *list;
        for (t_midiportinfo *p : ports)
            if (!p->deleted)
                add_port(x, p);
    }
}

void free_rows(std::vector<DevDisplay *> *rows) {
    if (!rows)
        return;
    // The vector is emptied before the first row is freed, so code reached from object_free finds
    // no dangling pointers in it.
    std::vector<DevDisplay *> gone;
    gone.swap(*rows);
    for (DevDisplay *row : gone)
        object_free(row);
}

// Matches by the port's address, where port_updated compares id and name. The direction decides
// which vector is searched.
DevDisplay *row_for(DeviceViewer *x, t_midiportinfo *p, bool isinput) {
    std::vector<DevDisplay *> *rows = rows_of(x, isinput);
    if (!rows || !p)
        return nullptr;
    for (DevDisplay *row : *rows)
        if (row->port == p)
            return row;
    return nullptr;
}

void port_deleted(DeviceViewer *x, t_midiportinfo *p, bool isinput) {
    DevDisplay *row = row_for(x, p, isinput);
    if (!row)
        return;
    // The order matters: the row leaves its section, then the vector, and is freed last, so
    // neither is left holding a dead pointer.
    if (x->dv)
        jdataview_deleterowfromsection(x->dv, isinput ? x->inputs : x->outputs,
                                       devdisplay_row(row));
    std::vector<DevDisplay *> *rows = rows_of(x, isinput);
    rows->erase(std::remove(rows->begin(), rows->end(), row), rows->end());
    object_free(row);
}

// The row showing a port of the same id, name and direction.
void port_updated(DeviceViewer *x, t_midiportinfo *p, bool isinput) {
    std::vector<DevDisplay *> *rows = rows_of(x, isinput);
    if (!rows || !p || !x->dv)
        return;
    // Reads through each row's port, so a port has to stay valid for as long as a row shows it.
    // Names are symbols, which are unique per text, so comparing pointers compares the names. The
    // loop does not stop at the first match.
    for (DevDisplay *row : *rows)
        if (row->port->id == p->id && row->port->name == p->name)
            jdataview_redrawrow(x->dv, devdisplay_row(row));
}

// These four give the shared functions the direction, which the message name carries. The last
// argument of the updates is ignored.
void inportdeleted(DeviceViewer *x, t_midiportinfo *p) { port_deleted(x, p, true); }
void outportdeleted(DeviceViewer *x, t_midiportinfo *p) { port_deleted(x, p, false); }
void inportupdate(DeviceViewer *x, t_midiportinfo *p, qlong) { port_updated(x, p, true); }
void outportupdate(DeviceViewer *x, t_midiportinfo *p, qlong) { port_updated(x, p, false); }

void getcelltext(DeviceViewer *, symbol *colname, t_rowref rr, char *text, qlong size) {
    if (!text || size <= 0)
        return;
    // Set first, so that a missing row or an unknown column leaves a valid empty string.
    text[0] = 0;
    t_midiportinfo *p = port_of(rr);
    if (!p)
        return;
    // The abbreviation turns a letter number into a character: 1 gives "a", 3 gives "c", and 0
    // gives "-".
    if (colname == sym("name"))
        std::snprintf(text, size_t(size), "%s", p->name ? p->name->name : "");
    else if (colname == sym("abbrev"))
        std::snprintf(text, size_t(size), "%c", p->letter ? char('a' + p->letter - 1) : '-');
    else if (colname == sym("offset"))
        std::snprintf(text, size_t(size), "%d", int(p->offset));
}

void getcellvalue(DeviceViewer *, symbol *colname, t_rowref rr, qlong *argc, atom *argv) {
    t_midiportinfo *p = port_of(rr);
    if (!argc || !argv || !p)
        return;
    qlong value = 0;
    // Menu columns report an item number, not the value shown: an offset of 32 is item 2, and a
    // letter is its own item number. A column not named here leaves argc and argv as they were.
    if (colname == sym("enable"))
        value = p->enabled;
    else if (colname == sym("mappingenable"))
        value = p->mappingenabled;
    else if (colname == sym("abbrev"))
        value = p->letter;
    else if (colname == sym("offset"))
        value = p->offset / 16;
    else
        return;
    *argc = 1;
    atom_setlong(argv, value);
}

// Letter n is taken when some port of the row's direction holds it, the
// row's own included.
bool letter_taken(qlong letter, bool isinput) {
    return sysmidi_abbrevtoport(letter, isinput) != nullptr;
}

// Fills the popup for the two menu columns. argc comes in as the room in argv and goes out as the
// number of items written; other columns get 0 items.
void getcellmenu(DeviceViewer *, symbol *colname, t_rowref rr, qlong *argc, atom *argv,
                 char **enabled, qlong *current) {
    t_midiportinfo *p = port_of(rr);
    if (!argc || !argv || !p)
        return;
    const bool abbrev = colname == sym("abbrev");
    if (!abbrev && colname != sym("offset")) {
        *argc = 0;
        return;
    }
    // Letters need 27 items because item 0 stands for no letter. The caller's room may cut the
    // list shorter.
    const qlong n = std::min<qlong>(*argc, abbrev ? kLetters + 1 : kOffsets);
    // At least one byte is asked for even when there are no items. If the allocation fails the
    // item texts are still written, and the flags pointer handed back is null.
    char *on = static_cast<char *>(sysmem_newptr(std::max<qlong>(n, 1)));
    for (qlong i = 0; i < n; ++i) {
        char text[16];
        if (abbrev) {
            std::snprintf(text, sizeof text, "%c", i ? char('a' + i - 1) : '_');
            // Item 0 can always be picked, so a port can give up its letter. A letter that is held
            // is switched off.
            if (on)
                on[i] = char(i == 0 || !letter_taken(i, p->isinput));
        } else {
            std::snprintf(text, sizeof text, "%ld", long(i * 16));
            if (on)
                on[i] = 1;
        }
        atom_setsym(argv + i, gensym(text));
    }
    *argc = n;
    // The flags pass to the caller when it asked for them; otherwise they are freed here so they
    // do not leak.
    if (enabled)
        *enabled = on;
    else if (on)
        sysmem_freeptr(on);
    // Uses the same item numbers as getcellvalue, so the marked item agrees with the cell's value.
    if (current)
        *current = abbrev ? p->letter : p->offset / 16;
}

void *getcellindentlevel(DeviceViewer *, symbol *, t_rowref) {
    // The level travels in the pointer itself: this is the number 1, not an address.
    return reinterpret_cast<void *>(qlong(1));
}

void textstyle(DeviceViewer *, symbol *, t_rowref rr, qlong *style, qlong *) {
    DevDisplay *row = devdisplay_of(rr);
    // A row that is not italic leaves the caller's style untouched.
    if (style && row && row->italic)
        *style = kItalic;
}

void *getrowobject(DeviceViewer *, t_rowref rr) { return rr; }

void component(qlong kind, qlong options, qlong *comp, qlong *opts) {
    if (comp)
        *comp = kind;
    if (opts)
        *opts = options;
}

void checkbox_rowcomponent(DeviceViewer *, symbol *, t_rowref, qlong *comp, qlong *opts, symbol **) {
    component(kCheckBoxComponent, 0, comp, opts);
}

void menu_rowcomponent(DeviceViewer *, symbol *, t_rowref, qlong *comp, qlong *opts, symbol **) {
    // The edit functions of the menu columns take an item number, matching what getcellvalue and
    // getcellmenu report.
    component(kMenuComponent, cellflags::menu_index, comp, opts);
}

// Each edit goes to the layer, which tells every MIDI object; the row is
// then drawn again.
template <void (*Edit)(t_midiportinfo *, qlong)>
void setvalue(DeviceViewer *x, symbol *, t_rowref rr, qlong argc, atom *argv) {
    // The edit is a template argument, so each editable column gets a function of its own with the
    // same signature, which can be registered as a plain method.
    t_midiportinfo *p = port_of(rr);
    if (!p || argc < 1 || !argv)
        return;
    Edit(p, atom_getlong(argv));
    // Redrawn even when the edit turned the value down, so the cell goes back to what the port
    // really holds.
    if (x->dv)
        jdataview_redrawrow(x->dv, rr);
}

void edit_enable(t_midiportinfo *p, qlong v) { port_setenabled(p, v != 0); }
void edit_mapping(t_midiportinfo *p, qlong v) { port_setmapping(p, v != 0); }
void edit_abbrev(t_midiportinfo *p, qlong item) {
    // 0 is allowed and clears the letter; anything outside 0 to 26 is ignored.
    if (item >= 0 && item <= kLetters)
        port_setletter(p, item);
}
void edit_offset(t_midiportinfo *p, qlong item) {
    // Turns the item back into an offset: 2 sets 32 and 19 sets 304, while 20 is out of range and
    // ignored.
    if (item >= 0 && item < kOffsets)
        port_setoffset(p, item * 16);
}

// One column of the table. A column with neither a component nor a setter shows plain text and
// cannot be edited.
struct Column {
    const char *name, *label;
    qlong width, min, max;
    bool hideable;
    const char *component; // the row-component message, or null for text
    method setvalue;
};

// The order here is tied to the list in value_message, which is looked up by position: a column
// added, removed or moved must be changed in both.
const Column kColumns[] = {
    {"enable", "On", 40, 21, 50, false, "enable_rowcomponent", as_method(setvalue<edit_enable>)},
    {"mappingenable", "Map", 40, 21, 50, false, "mapping_rowcomponent",
     as_method(setvalue<edit_mapping>)},
    {"name", "Name", 180, 50, 280, true, nullptr, nullptr},
    {"abbrev", "Abbrev", 60, 30, 140, true, "abbrev_rowcomponent", as_method(setvalue<edit_abbrev>)},
    {"offset", "Offset", 60, 30, 100, false, "offset_rowcomponent",
     as_method(setvalue<edit_offset>)},
};

const char *value_message(const Column &col) {
    static const char *const names[] = {"enable_setvalue", "mapping_setvalue", nullptr,
                                        "abbrev_setvalue", "offset_setvalue"};
    // The index is the distance from the start of kColumns, so col must refer to an element of
    // that array and not to a copy. The "offset" column, at index 4, gives "offset_setvalue". The
    // name column gives null, and both callers skip it.
    return names[&col - kColumns];
}

void make_dataview(DeviceViewer *x) {
    t_jdataview *dv = qor::table_viewer_dataview(&x->b, x->rowheight);
    // On failure the box lives on without a table, which is why the other functions test dv.
    if (!dv)
        return;
    x->dv = dv;
    jdataview_setheadersolidcolor(dv, 1);
    for (const Column &col : kColumns) {
        t_jcolumn *c = jdataview_addcolumn(dv, sym(col.name), nullptr);
        if (!c)
            continue;
        jcolumn_setlabel(c, gensym_tr(col.label));
        jcolumn_setwidth(c, col.width);
        jcolumn_setminwidth(c, col.min);
        jcolumn_setmaxwidth(c, col.max);
        jcolumn_sethideable(c, col.hideable);
        // Set on each column, so a row in italics is slanted across its whole width.
        jcolumn_setcelltextstylemsg(c, sym("textstyle"));
        if (col.component) {
            jcolumn_setrowcomponentmsg(c, sym(col.component));
            jcolumn_setvaluemsg(c, sym(value_message(col)), nullptr, nullptr);
        }
    }
    // The sections must exist before fill runs, since add_port puts its rows into them.
    x->inputs = jdataview_newsection(dv, str_tr("Inputs"), nullptr, nullptr, 1, 1);
    x->outputs = jdataview_newsection(dv, str_tr("Outputs"), nullptr, nullptr, 1, 1);
}

void *deviceviewer_new(symbol *, qlong argc, atom *argv) {
    auto *x = qor::table_viewer_alloc<DeviceViewer>(g_class, kViewerNewFlags, argc, argv);
    if (!x)
        return nullptr;
    x->inrows = new (std::nothrow) std::vector<DevDisplay *>;
    x->outrows = new (std::nothrow) std::vector<DevDisplay *>;
    x->layer = sysmidi_getinstance();
    make_dataview(x);
    fill(x);
    // Following starts after the fill, so a message about a port finds its row already in place.
    follow_ports(&x->b.b_ob);
    jbox_ready(&x->b);
    return x;
}

void deviceviewer_free(DeviceViewer *x) {
    // Done first, so no port message arrives while the rows are being taken apart.
    unfollow_ports(&x->b.b_ob);
    // The data view goes before the rows it refers to. Clearing dv then makes the functions that
    // test it do nothing.
    if (x->dv)
        object_free(x->dv);
    x->dv = nullptr;
    free_rows(x->inrows);
    free_rows(x->outrows);
    delete x->inrows;
    delete x->outrows;
    x->inrows = x->outrows = nullptr;
    jbox_free(&x->b);
}

void make_class() {
    qorclass *c = class_new("deviceviewer", as_method(deviceviewer_new),
                            as_method(deviceviewer_free), sizeof(DeviceViewer), nullptr,
                            ATOM_GIMME, 0);
    if (!c)
        return;
    jbox_initclass(c, kViewerClassFlags);
    c->c_flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    // The row component names must match those in kColumns, and "textstyle" the one set in
    // make_dataview, because the data view finds these methods by name.
    const struct {
        const char *name;
        method m;
    } methods[] = {
        {"notify", as_method(qor::TableViewerMethods<DeviceViewer>::notify)},
        {"newpatcherview", as_method(qor::TableViewerMethods<DeviceViewer>::newpatcherview)},
        {"freepatcherview", as_method(qor::TableViewerMethods<DeviceViewer>::freepatcherview)},
        {"containersizechange", as_method(jdataview_containersizechange)},
        {"getcelltext", as_method(getcelltext)},
        {"getcellvalue", as_method(getcellvalue)},
        {"getcellmenu", as_method(getcellmenu)},
        {"getcellindentlevel", as_method(getcellindentlevel)},
        {"getrowobject", as_method(getrowobject)},
        {"textstyle", as_method(textstyle)},
        {"enable_rowcomponent", as_method(checkbox_rowcomponent)},
        {"mapping_rowcomponent", as_method(checkbox_rowcomponent)},
        {"abbrev_rowcomponent", as_method(menu_rowcomponent)},
        {"offset_rowcomponent", as_method(menu_rowcomponent)},
        {"inportdeleted", as_method(inportdeleted)},
        {"outportdeleted", as_method(outportdeleted)},
        {"inportupdate", as_method(inportupdate)},
        {"outportupdate", as_method(outportupdate)},
    };
    for (const auto &m : methods)
        class_addmethod(c, m.m, m.name, ATOM_CANT, 0);
    // Setters are registered from the column table under the same names that make_dataview gives
    // the columns.
    for (const Column &col : kColumns)
        if (col.setvalue)
            class_addmethod(c, col.setvalue, value_message(col), ATOM_CANT, 0);
    // The data view can be read as an attribute but not set by the user, and it is kept out of the
    // saved dictionary because it is built anew with each box.
    class_addattr(c, attr_offset_new(sym("dv"), sym("object"),
                                     ATTR_FLAG_USER_NOSET | ATTR_FLAG_NODICTIONARY, nullptr,
                                     nullptr, offsetof(DeviceViewer, dv)));
    table_viewer_addcolour(c, "brgba", offsetof(DeviceViewer, brgba), "1. 1. 1. 1.");
    table_viewer_addcolour(c, "frgba", offsetof(DeviceViewer, frgba), ".87 .97 .89 1.0");
    class_addattr(c, attr_offset_new(sym("rowheight"), sym("float64"), 0, nullptr, nullptr,
                                     offsetof(DeviceViewer, rowheight)));
    class_attr_addattr_parse(c, sym("rowheight"), sym("default"), sym("float64"), 0, "18");
    class_attr_addattr_parse(c, sym("patching_rect"), sym("default"), sym("float64"), 0,
                             "0. 0. 200. 200.");
    class_register(sym("box"), c);
    g_class = c;
}

} // namespace

void deviceviewer_initclass() {
    static std::once_flag once;
    std::call_once(once, make_class);
}

// Used when the set of ports changes as a whole. Rows are made afresh from the layer's current
// lists, so their italics are read again too.
void deviceviewer_rebuild(DeviceViewer *x) {
    if (!x)
        return;
    for (bool isinput : {true, false}) {
        std::vector<DevDisplay *> *rows = rows_of(x, isinput);
        if (!rows || !x->dv || rows->empty())
            continue;
        // References are collected while the rows are still alive, then removed from the section
        // in one call.
        std::vector<t_rowref> refs;
        for (DevDisplay *row : *rows)
            refs.push_back(devdisplay_row(row));
        // The sections stay: only their rows go.
        jdataview_deleterowsfromsection(x->dv, isinput ? x->inputs : x->outputs,
                                        qlong(refs.size()), refs.data());
    }
    // Safe to free only now that the data view has let go of the rows; fill then starts from empty
    // vectors and adds no duplicates.
    free_rows(x->inrows);
    free_rows(x->outrows);
    fill(x);
}

} // namespace qor::midi
