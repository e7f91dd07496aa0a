/*
** dataview/watchpoints/tapviewer.cpp
** The "tapviewer" box of the Watchpoints window: the client of its data
** view, one row per watchpoint. It answers the cells from the
** watchpoints' locked readers, paints the number circles, and turns the
** action and number menus into edits of the watched line, each an undoable
** transaction of the line's patcher.
*/
#include "dataview/table/table_window.h"
#include "dataview/watchpoints/tapwindow.h"

#include "boxes/watchpoints/wiretap.h"
#include "core/classes/class_record.h"
#include "patcher/controller/controller_edits.h"
#include "patcher/controller/controller_record.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/colors.h"
#include "qor/defer.h"
#include "qor/dictionary.h"
#include "qor/help.h"
#include "qor/jbox.h"
#include "qor/jgraphics.h"
#include "qor/message.h"
#include "qor/msgdebug.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/patcherview.h"
#include "qor/patchline.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/translation.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

// Keeps one TapDisplay per watchpoint and uses it as the table's row reference, from which tap_of
// gets back to the watchpoint. tapviewer_makedataview names a message for each special column, and
// make_class binds those names to the functions here, so the two must agree. Cell contents are
// read from the watchpoint whenever the table asks; only the patcher title is kept in the row.
// Menu choices come back through number_setvalue and action_setvalue, and those that change the
// line go through edit_line. The viewer made last is held in g_current for callers that name none.
constexpr qlong kViewerClassFlags = JBOX_COLOR | JBOX_FONTATTR; // 0x42000
constexpr qlong kViewerNewFlags =
    JBOX_DRAWFIRSTIN | JBOX_NODRAWBOX | JBOX_DRAWINLAST | JBOX_GROWBOTH; // 0x47
constexpr qlong kMenuComponent = 5;
constexpr qlong kNumberMenuOptions = 13;
constexpr qlong kActionMenuOptions = 9;
// The same red that tapwindow_numbercolor gives a break without monitoring; change both together.
constexpr double kBreakColour[3] = {221 / 255.0, 70 / 255.0, 82 / 255.0};

qorclass *g_class = nullptr;
std::once_flag g_once;
TapViewer *g_current = nullptr;

symbol *sym(const char *text) { return gensym(text); }

// Null once the row's watchpoint has gone, so every caller tests the result before reading.
object *tap_of(t_rowref rr) {
    TapDisplay *row = qor::tapdisplay_of(rr);
    return row ? row->wiretap : nullptr;
}

// The position in this list is the menu index, so its order must match tapwindow_actionindex and
// the table in tapwindow_actionflags.
const char *const kActions[] = {"none", "watch", "break", "break/watch", "print"};

// One edit of the watched line's "wiretap_info" as a named transaction of
// its patcher; directly when the patcher keeps no undo.
void edit_line(object *line, const char *transaction, qlong id, qlong flags) {
    if (!line)
        return;
    // The attribute takes the pair id and flags. The pair 0, 0 is what remove_later writes to take
    // the watchpoint off its line.
    atom values[2];
    atom_setlong(values, id);
    atom_setlong(values + 1, flags);
    object *patcher = nullptr;
    // The patcher is found through the line's watchpoint, so a line that has none takes the direct
    // path without undo.
    if (object *tap = jpatchline_get_wiretap(line))
        patcher = wiretap_patcher(tap);
    object *controller = patcher ? jpatcher_get_controller(patcher) : nullptr;
    if (!controller) {
        object_attr_setvalueof(line, sym("wiretap_info"), 2, values);
        return;
    }
    atom target;
    atom_setobj(&target, line);
    // Begin and end must stay paired around the change, which makes it one undo step under the
    // translated name.
    jpatchercontroller_begintransaction(controller, str_tr(transaction));
    jpatchercontroller_setattr(controller, 1, &target, sym("wiretap_info"), -1, 2, values);
    jpatchercontroller_endtransaction(controller);
}

// Run later on the main thread: the watchpoint is found again by the
// name it is registered under, so one freed meanwhile is left alone.
void remove_later(void *, symbol *name, short, atom *) {
    // The class is checked as well as the name, since the lookup returns whatever object is
    // registered under it.
    auto *tap = static_cast<object *>(object_findregistered(sym("nobox"), name));
    if (!tap || object_classname(tap) != sym("wiretap"))
        return;
    edit_line(wiretap_patchline(tap), "Remove Watchpoint", 0, 0);
}

// The index is the position in the number menu built by getcellmenu, so the cases must follow that
// order. Index 3 is the separator and falls to the default.
void number_chosen(TapViewer *x, t_rowref rr, object *tap, qlong index) {
    switch (index) {
    case 0: {
        // Removing a watchpoint also takes its row out of the table, so it waits until this menu
        // choice has been handled. Only the registered name is passed on, never the pointer, and a
        // watchpoint without a name is left as it is.
        symbol *space = nullptr, *name = nullptr;
        if (object_findregisteredbyptr(&space, &name, tap) == QERR_NONE && name)
            defer_sys_low(nullptr, remove_later, name, 0, nullptr);
        break;
    }
    case 1:
        if (object *p = wiretap_patcher(tap))
            object_method(p, sym("vis"));
        break;
    case 2:
        wiretap_resetcount(tap);
        jdataview_redrawcell(x->dv, sym("count"), rr);
        break;
    case 4:
        // Toggles the present state; the menu reads that state again to choose between "Enable
        // History" and "Disable History".
        wiretap_setrecording(tap, !wiretap_getrecording(tap));
        break;
    case 5:
        wiretap_clearhistory(tap);
        jdataview_redrawrow(x->dv, rr);
        break;
    case 6:
        wiretap_openhistory(tap);
        break;
    default:
        break;
    }
}

void set_rgba(double *to, const double *from) { std::copy(from, from + 4, to); }

} // namespace

namespace qor {

// Flag values without a menu entry, such as 4 or 7, show as "none".
qlong tapwindow_actionindex(qlong flags) {
    switch (flags) {
    case 1:
        return 1;
    case 2:
        return 2;
    case 3:
        return 3;
    case 5:
        return 4;
    default:
        return 0;
    }
}

// The inverse of tapwindow_actionindex for the five menu entries: index 4 gives flags 5, which map
// back to 4. An index outside 0 to 4 gives -1, which action_setvalue takes as no change.
qlong tapwindow_actionflags(qlong index) {
    static const qlong flags[] = {0, 1, 2, 3, 5};
    return index >= 0 && index < 5 ? flags[index] : -1;
}

void tapwindow_numbercolor(qlong flags, double rgba[4]) {
    double r = 204, g = 219, b = 204;
    // Monitoring is tested before breaking, so a line with both gets the monitoring colour here
    // and number_paint adds the red dot on top.
    if (flags & WIRETAP_FLAG_MONITOR) {
        if (flags & WIRETAP_FLAG_PRINT)
            r = 95, g = 173, b = 210;
        else
            r = 235, g = 161, b = 88;
    } else if (flags & WIRETAP_FLAG_BREAK) {
        r = 221, g = 70, b = 82;
    }
    // Components are scaled from 0-255 to 0-1; a red of 221 becomes about 0.867. The colour is
    // always opaque.
    rgba[0] = r / 255;
    rgba[1] = g / 255;
    rgba[2] = b / 255;
    rgba[3] = 1;
}

// Takes the row out of the table and the list but does not free it: the caller still owns it. Once
// off the list, it is not freed again by tapviewer_free.
void tapviewer_deleterow(TapViewer *x, TapDisplay *row) {
    if (!x || !row)
        return;
    if (x->dv)
        jdataview_deleterow(x->dv, tapdisplay_row(row));
    if (x->rows)
        x->rows->erase(std::remove(x->rows->begin(), x->rows->end(), row), x->rows->end());
}

} // namespace qor

extern "C" {

void *tapviewer_new(symbol *, qlong argc, atom *argv) {
    auto *d = static_cast<dictionary *>(object_dictionaryarg(argc, argv));
    // The box can only be built from a dictionary, which the class flag set in make_class asks
    // for.
    if (!d)
        return nullptr;
    auto *x = static_cast<TapViewer *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    if (jbox_new(&x->b, kViewerNewFlags, argc, argv) != QERR_NONE) {
        object_free(x);
        return nullptr;
    }
    // Defaults go in before the dictionary is processed, so saved attributes override them. They
    // repeat the default strings given to the class attributes in make_class.
    const double white[4] = {1, 1, 1, 1}, stripe[4] = {0.95, 0.95, 0.95, 1},
                 selected[4] = {0.65, 0.67, 0.75, 1};
    set_rgba(x->brgba, white);
    set_rgba(x->frgba, stripe);
    set_rgba(x->frgba2, selected);
    x->rowheight = 18;
    if (!dictionary_hasentry(d, sym("patching_rect"))) {
        const qrect r = {0, 0, 200, 200};
        jbox_set_patching_rect(&x->b.b_ob, &r);
    }
    // Must come before the data view is made, because tapviewer_makedataview reads the row height
    // that a saved box may have changed.
    attr_dictionary_process(x, d);
    // If this allocation fails, rows stays null and tapviewer_addwiretap adds nothing, so the
    // table is simply empty.
    x->rows = new (std::nothrow) std::vector<TapDisplay *>;
    qor::tapviewer_makedataview(x);
    // Picks up the watchpoints that already exist; the first null ends the walk. The viewer is
    // passed explicitly because g_current does not yet point to it.
    for (qlong i = 0; object *tap = wiretap_nth(i); ++i)
        tapviewer_addwiretap(tap, x);
    jbox_ready(&x->b);
    g_current = x;
    return x;
}

void tapviewer_free(TapViewer *x) {
    // A newer viewer may have taken the place since, and freeing an older one must not clear it.
    if (g_current == x)
        g_current = nullptr;
    if (x->rows) {
        // The list is emptied before any row is freed, and each row loses its viewer first. A
        // "free" message from a watchpoint then finds no viewer in tapdisplay_notify, which would
        // otherwise delete the row and free it a second time.
        std::vector<TapDisplay *> rows;
        rows.swap(*x->rows);
        for (TapDisplay *row : rows) {
            row->viewer = nullptr;
            object_free(row);
        }
        delete x->rows;
        x->rows = nullptr;
    }
    if (x->dv)
        object_free(x->dv);
    x->dv = nullptr;
    jbox_free(&x->b);
}

TapViewer *tapviewer_current(void) { return g_current; }

// A null viewer means the current one; with no viewer at all the call does nothing.
void tapviewer_addwiretap(object *wiretap, TapViewer *x) {
    if (!x)
        x = g_current;
    if (!x || !x->dv || !x->rows || !wiretap)
        return;
    TapDisplay *row = qor::tapdisplay_new(wiretap, x);
    if (!row)
        return;
    // From here the viewer's list holds the row, and tapviewer_free releases it unless its
    // watchpoint goes first.
    x->rows->push_back(row);
    jdataview_addrow(x->dv, qor::tapdisplay_row(row));
}

} // extern "C"

namespace {

void getcelltext(TapViewer *, symbol *colname, t_rowref rr, char *text, qlong size) {
    if (!text || size <= 0)
        return;
    // Cleared first, so a row without a watchpoint, or a column with no text such as "number",
    // gives an empty cell.
    text[0] = 0;
    object *tap = tap_of(rr);
    if (!tap)
        return;
    if (colname == sym("classname")) {
        symbol *name = wiretap_classname(tap);
        std::snprintf(text, size_t(size), "%s", name ? name->name : "");
    } else if (colname == sym("patchername")) {
        // The title was taken when the row was made and is not read again here. The row is known
        // to exist because tap_of found its watchpoint.
        symbol *title = qor::tapdisplay_of(rr)->patchername;
        std::snprintf(text, size_t(size), "%s", title ? title->name : "");
    } else if (colname == sym("value")) {
        wiretap_lastmessage_text(tap, text, size);
    } else if (colname == sym("count")) {
        std::snprintf(text, size_t(size), "%ld", static_cast<long>(wiretap_getcount(tap)));
    } else if (colname == sym("history")) {
        // At most 256 bytes are offered for the history even when the cell's buffer is larger: a
        // size of 1024 passes 256, a size of 100 passes 100.
        wiretap_historyrecent(tap, 0, std::min<qlong>(size, 256), text);
    }
}

void getcellvalue(TapViewer *, symbol *colname, t_rowref rr, qlong *argc, atom *argv) {
    object *tap = tap_of(rr);
    if (!argc || !argv || !tap || colname != sym("action"))
        return;
    *argc = 1;
    // The cell's value is a menu index, not the flags: flags 5 are given as 4, the place of
    // "print".
    atom_setlong(argv, qor::tapwindow_actionindex(wiretap_get_flags(tap)));
}

void getcellmenu(TapViewer *, symbol *colname, t_rowref rr, qlong *argc, atom *argv,
                 char **enabled, qlong *current) {
    object *tap = tap_of(rr);
    if (!argc || !argv || !tap)
        return;
    // Seven is the length of the longer menu; a longer one needs both arrays enlarged.
    const char *items[7];
    char on[7];
    qlong n = 0;
    if (colname == sym("number")) {
        const bool history = wiretap_historylength(tap) > 0;
        const char *record = wiretap_getrecording(tap) ? "Disable History" : "Enable History";
        const char *const names[] = {"Remove Watchpoint", "Show in Patcher", "Reset Count", "-",
                                     record, "Clear History", "Open History in Text Window"};
        // Matches the names above one by one. Removing is disabled while g_msg_debug_intraceloop
        // is set, and the last two entries need a recorded history.
        const char flags[] = {char(g_msg_debug_intraceloop ? 0 : 1), 1, 1, 0, 1,
                              char(history), char(history)};
        n = 7;
        std::copy(names, names + n, items);
        std::copy(flags, flags + n, on);
        // These entries are commands rather than a state, so none is marked as current.
        if (current)
            *current = -1;
    } else if (colname == sym("action")) {
        n = 5;
        std::copy(kActions, kActions + n, items);
        std::fill(on, on + n, char(1));
        if (current)
            *current = qor::tapwindow_actionindex(wiretap_get_flags(tap));
    } else {
        *argc = 0;
        return;
    }
    // On entry argc holds the room in argv, and on return the number of items written. With room
    // for 4, the seven-item menu is cut to its first 4.
    const qlong room = std::min(*argc, n);
    // The separator is passed on untranslated so that it stays a plain "-".
    for (qlong i = 0; i < room; ++i)
        atom_setsym(argv + i, std::strcmp(items[i], "-") ? gensym_tr(items[i]) : sym("-"));
    *argc = room;
    // The array comes from sysmem_newptr and passes to the caller; nothing here keeps it. It
    // covers the whole menu even when argv had less room, and is null if the allocation failed.
    if (enabled) {
        *enabled = static_cast<char *>(sysmem_newptr(n));
        if (*enabled)
            std::copy(on, on + n, *enabled);
    }
}

void *getrowobject(TapViewer *, t_rowref rr) { return rr; }

// Serves both "selected" and "unselected": choosing a row has no effect outside the table.
void ignore_selection(TapViewer *) {}

void rowcomponent(qlong options, qlong *component, qlong *opts) {
    if (component)
        *component = kMenuComponent;
    if (opts)
        *opts = options;
}

void number_rowcomponent(TapViewer *, symbol *, t_rowref, qlong *component, qlong *options,
                         symbol **) {
    rowcomponent(kNumberMenuOptions, component, options);
}

void action_rowcomponent(TapViewer *, symbol *, t_rowref, qlong *component, qlong *options,
                         symbol **) {
    rowcomponent(kActionMenuOptions, component, options);
}

void number_setvalue(TapViewer *x, symbol *, t_rowref rr, qlong argc, atom *argv) {
    object *tap = tap_of(rr);
    // The first atom is the index of the chosen menu entry.
    if (tap && argc >= 1 && argv)
        number_chosen(x, rr, tap, atom_getlong(argv));
}

void action_setvalue(TapViewer *x, symbol *, t_rowref rr, qlong argc, atom *argv) {
    object *tap = tap_of(rr);
    if (!tap || argc < 1 || !argv)
        return;
    const qlong flags = qor::tapwindow_actionflags(atom_getlong(argv));
    // Choosing the action already in force makes no edit, and so no empty undo step. The id is
    // passed along so that the watchpoint keeps its number; "none" writes flags 0 with that id,
    // unlike a removal, which writes 0 for both.
    if (flags >= 0 && flags != wiretap_get_flags(tap))
        edit_line(wiretap_patchline(tap), "Modify Watchpoint", wiretap_get_id(tap), flags);
    // Done even when nothing was edited, so the cell shows the watchpoint's real action again.
    jdataview_redrawrow(x->dv, rr);
}

// The number's circle and text sit on the middle of the cell's height,
// so rows of any height show them whole.
void number_paint(TapViewer *, object *view, symbol *, t_rowref rr, qlong, qlong, double width,
                  double height) {
    object *tap = tap_of(rr);
    t_jgraphics *g = view ? patcherview_get_jgraphics(view) : nullptr;
    if (!tap || !g)
        return;
    const qlong flags = wiretap_get_flags(tap);
    // In a cell 22 wide and 18 high the centre is 11, 9, and the 16-unit circle runs from 3 to 19
    // across and from 1 to 17 down.
    const double cx = width / 2, cy = height / 2;
    double c[4];
    qor::tapwindow_numbercolor(flags, c);
    jgraphics_set_source_rgba(g, c[0], c[1], c[2], c[3]);
    jgraphics_ellipse(g, cx - 8, cy - 8, 16, 16);
    jgraphics_fill(g);
    // Only the exact pair of monitor and break gets the inner dot; any further flag leaves it out.
    // The dot is drawn paler while message debugging is off.
    if (flags == (WIRETAP_FLAG_MONITOR | WIRETAP_FLAG_BREAK)) {
        jgraphics_set_source_rgba(g, kBreakColour[0], kBreakColour[1], kBreakColour[2],
                                  msg_debug_enabled() ? 1.0 : 0.68);
        jgraphics_ellipse(g, cx - 5, cy - 5, 9, 9);
        jgraphics_fill(g);
    }
    char number[32];
    std::snprintf(number, sizeof number, "%ld", static_cast<long>(wiretap_get_id(tap)));
    t_jfont *font = jfont_create(systemfontname(), JGRAPHICS_FONT_SLANT_NORMAL,
                                 JGRAPHICS_FONT_WEIGHT_BOLD, 11.5);
    // The layout is told the circle's colour as its background, since the number is drawn on the
    // circle and not on the row.
    const jrgba bg = {c[0], c[1], c[2], c[3]};
    t_jtextlayout *layout = jtextlayout_withbgcolor(g, &bg);
    if (font && layout) {
        // Black on the pale circle of a watchpoint with no flags, white on the stronger colours.
        const jrgba text = flags ? jrgba{1, 1, 1, 1} : jrgba{0, 0, 0, 1};
        jtextlayout_settextcolor(layout, &text);
        jtextlayout_set(layout, number, font, cx - 4, cy - 7, 20, 20,
                        t_jgraphics_text_justification(9), t_jgraphics_textlayout_flags(1));
        jtextlayout_draw(layout, g);
    }
    // Font and layout are released separately because either may have been made without the other.
    if (layout)
        jtextlayout_destroy(layout);
    if (font)
        jfont_destroy(font);
}

// Both strings point into symbols, which own their characters, so the receiver must not free or
// change them.
void columnclue(TapViewer *, t_jcolumn *column, void *, char **title, char **text,
                char *ismessage) {
    if (!title || !text || !column)
        return;
    *title = const_cast<char *>(sym("tapwindow")->name);
    *text = const_cast<char *>(jcolumn_getname(column)->name);
    if (ismessage)
        *ismessage = 1;
}

void make_class() {
    qorclass *c = class_new("tapviewer", qor::as_method(tapviewer_new),
                            qor::as_method(tapviewer_free), sizeof(TapViewer), nullptr, ATOM_GIMME,
                            0);
    if (!c)
        return;
    jbox_initclass(c, kViewerClassFlags);
    // Makes the constructor receive its arguments as a dictionary, without which tapviewer_new
    // returns null.
    c->c_flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    // The names for the number and action columns and for the header clue are repeated in
    // tapviewer_makedataview. A name changed in only one place leaves that column's message
    // without a method.
    const struct {
        const char *name;
        method m;
    } methods[] = {
        {"notify", qor::as_method(qor::TableViewerMethods<TapViewer>::notify)},
        {"newpatcherview", qor::as_method(qor::TableViewerMethods<TapViewer>::newpatcherview)},
        {"freepatcherview", qor::as_method(qor::TableViewerMethods<TapViewer>::freepatcherview)},
        {"containersizechange", qor::as_method(jdataview_containersizechange)},
        {"getcelltext", qor::as_method(getcelltext)},
        {"getcellvalue", qor::as_method(getcellvalue)},
        {"getcellmenu", qor::as_method(getcellmenu)},
        {"getrowobject", qor::as_method(getrowobject)},
        {"selected", qor::as_method(ignore_selection)},
        {"unselected", qor::as_method(ignore_selection)},
        {"number_paint", qor::as_method(number_paint)},
        {"number_rowcomponent", qor::as_method(number_rowcomponent)},
        {"number_setvalue", qor::as_method(number_setvalue)},
        {"action_rowcomponent", qor::as_method(action_rowcomponent)},
        {"action_setvalue", qor::as_method(action_setvalue)},
        {"columnclue", qor::as_method(columnclue)},
    };
    for (const auto &m : methods)
        class_addmethod(c, m.m, m.name, ATOM_CANT, 0);
    // The data view can be read as an attribute, but users cannot set it and it is not saved with
    // the box, because it is made anew for each viewer.
    class_addattr(c, attr_offset_new(sym("dv"), sym("object"),
                                     ATTR_FLAG_USER_NOSET | ATTR_FLAG_NODICTIONARY, nullptr,
                                     nullptr, offsetof(TapViewer, dv)));
    qor::table_viewer_addcolour(c, "brgba", offsetof(TapViewer, brgba), "1. 1. 1. 1.");
    qor::table_viewer_addcolour(c, "frgba", offsetof(TapViewer, frgba), "0.95 0.95 0.95 1.");
    qor::table_viewer_addcolour(c, "frgba2", offsetof(TapViewer, frgba2), "0.65 0.67 0.75 1.");
    class_addattr(c, attr_offset_new(sym("rowheight"), sym("float64"), 0, nullptr, nullptr,
                                     offsetof(TapViewer, rowheight)));
    class_attr_addattr_parse(c, sym("rowheight"), sym("default"), sym("float64"), 0, "18");
    class_attr_addattr_parse(c, sym("patching_rect"), sym("default"), sym("float64"), 0,
                             "0. 0. 200. 200.");
    class_register(sym("box"), c);
    g_class = c;
}

struct Column {
    const char *name, *label;
    qlong width, min, max;
    bool hideable;
};

// The number column has equal minimum and maximum, so its width stays at 22, enough for the
// 16-unit circle. It and the value column cannot be hidden.
const Column kColumns[] = {
    {"number", "", 22, 22, 22, false},         {"action", "Action", 50, 40, 100, true},
    {"classname", "Sender", 75, 50, 150, true}, {"patchername", "Patcher", 75, 50, 150, true},
    {"value", "Value", 75, 50, 250, false},     {"count", "Count", 60, 30, 100, true},
    {"history", "History", 100, 30, 350, true},
};

} // namespace

namespace qor {

void tapviewer_initclass() { std::call_once(g_once, make_class); }

// Needs x->rowheight to be set already. A second call returns at once, so columns are not added
// twice.
void tapviewer_makedataview(TapViewer *x) {
    if (!x || x->dv)
        return;
    t_jdataview *dv = qor::table_viewer_dataview(&x->b, x->rowheight);
    if (!dv)
        return;
    x->dv = dv;
    jdataview_setcolumnheadercluemsg(dv, sym("columnclue"));
    for (const Column &col : kColumns) {
        t_jcolumn *c = jdataview_addcolumn(dv, sym(col.name), nullptr);
        if (!c)
            continue;
        // An empty label skips the translation lookup.
        jcolumn_setlabel(c, col.label[0] ? gensym_tr(col.label) : sym(""));
        jcolumn_setwidth(c, col.width);
        jcolumn_setminwidth(c, col.min);
        jcolumn_setmaxwidth(c, col.max);
        jcolumn_sethideable(c, col.hideable);
    }
    t_jcolumn *number = jdataview_getnamedcolumn(dv, sym("number"));
    // The number column paints itself through number_paint, since getcelltext gives it no text.
    jcolumn_setcustompaint(number, sym("number_paint"));
    jcolumn_setrowcomponentmsg(number, sym("number_rowcomponent"));
    jcolumn_setvaluemsg(number, sym("number_setvalue"), nullptr, nullptr);
    t_jcolumn *action = jdataview_getnamedcolumn(dv, sym("action"));
    // The row component message supplies the menu's kind and options, while the value message
    // delivers the chosen index to action_setvalue.
    jcolumn_setrowcomponentmsg(action, sym("action_rowcomponent"));
    jcolumn_setvaluemsg(action, sym("action_setvalue"), nullptr, nullptr);
}

} // namespace qor
