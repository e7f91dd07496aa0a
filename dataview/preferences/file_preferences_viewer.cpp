/*
** dataview/file_preferences_viewer.cpp
** The "fpviewer" box of the file preferences window: the client of its
** data view, answering each cell from the window's path slots and
** turning cell edits into slot changes. Read-only slots show as disabled
** rows and ignore edits.
*/
#include "dataview/preferences/file_preferences.h"

#include "files/preferences/path_slots.h"
#include "files/translation/translation.h"

#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/colors.h"
#include "qor/dictionary.h"
#include "qor/fileformat.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

namespace {

using qor::filepreferences_row;
using qor::filepreferences_slot;

// Answers a table's questions about path slots and writes edits back to them, with the slot number
// itself serving as the row id. The slots belong to the window's owner, reached through the box's
// owner attribute, or to the application when that is null. fpviewer_initclass has to run before a
// box is made, and the owner has to be set before fpviewer_makedataview, which chooses the
// columns; rows are added after that. The message names set on the columns must match the method
// table in make_class. Edits check that the slot may be changed, store the new value and request a
// redraw of the row.
constexpr qlong kViewerBoxFlags = JBOX_COLOR | JBOX_FONTATTR;

qorclass *g_class = nullptr;
std::once_flag g_once;
// Not an owning pointer. The newest viewer replaces an older one here, and freeing the newest
// leaves null rather than bringing the older one back.
FpViewer *g_current = nullptr;

symbol *sym(const char *text) { return gensym(text); }

// Null when there is no viewer or its owner attribute has not been set, so callers must allow for
// a viewer without a window.
FilePreferences *window_of(FpViewer *x) {
    return x ? reinterpret_cast<FilePreferences *>(x->owner) : nullptr;
}
// The object that keeps the slots: null for the application's own.
object *slots_of(FpViewer *x) {
    FilePreferences *w = window_of(x);
    return w ? w->owner : nullptr;
}

void set_rgba(double *to, double r, double g, double b, double a) {
    to[0] = r;
    to[1] = g;
    to[2] = b;
    to[3] = a;
}

// The fallback is written first and the lookup then writes over the same four doubles, which
// relies on jrgba being laid out as r, g, b, a in doubles.
void theme_rgba(double *to, const char *id, double r, double g, double b, double a) {
    set_rgba(to, r, g, b, a);
    jcolor_getcolor(sym(id), reinterpret_cast<jrgba *>(to), nullptr);
}

} // namespace

void *fpviewer_new(symbol *, qlong argc, atom *argv) {
    // The box is built from its dictionary, so without one nothing is allocated.
    auto *d = static_cast<dictionary *>(object_dictionaryarg(argc, argv));
    if (!d)
        return nullptr;
    auto *x = static_cast<FpViewer *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    if (jbox_new(&x->b, kViewerBoxFlags, argc, argv) != QERR_NONE) {
        object_free(x);
        return nullptr;
    }
    // The theme's inspector colours; these stand where the theme has none.
    theme_rgba(x->brgba, "inspector_background", 1, 1, 1, 1);
    theme_rgba(x->frgba, "refbar_stripe2", 0.95, 0.95, 0.95, 1);
    theme_rgba(x->frgba2, "inspector_selectedrow", 0.71, 0.84, 1, 1);
    theme_rgba(x->textcolor, "qorwindow_posttext", 0, 0, 0, 1);
    x->rowheight = 14;
    // A 200 by 200 rectangle at the origin is used only when the dictionary carries none, so a
    // saved position is not overwritten.
    if (!dictionary_hasentry(d, sym("patching_rect"))) {
        const qrect r = {0, 0, 200, 200};
        jbox_set_patching_rect(&x->b.b_ob, &r);
    }
    // Comes after the default colours and row height, so that values in the dictionary replace
    // them.
    attr_dictionary_process(x, d);
    jbox_ready(&x->b);
    object_obex_autostimulate_set(x, 1); // its own attribute changes reach fpviewer_notify
    // Set at the very end, so a viewer whose construction failed does not become the current one.
    g_current = x;
    return x;
}

void fpviewer_free(FpViewer *x) {
    if (g_current == x)
        g_current = nullptr;
    // The data view holds this box as its client, so it is freed while the box part is still
    // whole. It is null if fpviewer_makedataview was never run.
    if (x->dv)
        object_free(x->dv);
    jbox_free(&x->b);
}

// The table follows the box's own attributes: the selection colour and
// the row height.
void *fpviewer_notify(FpViewer *x, symbol *, symbol *msg, void *sender, void *data) {
    // Lets through only changes of the box's own attributes, and only once a data view exists;
    // before that, fpviewer_makedataview picks up the current values itself.
    if (msg != sym("attr_modified") || sender != x || !data || !x->dv)
        return nullptr;
    auto *name = static_cast<symbol *>(object_method(data, sym("getname")));
    if (name == sym("frgba2"))
        jdataview_setselectcolor(x->dv, reinterpret_cast<const jrgba *>(x->frgba2));
    else if (name == sym("rowheight"))
        jdataview_setheight(x->dv, static_cast<qlong>(x->rowheight));
    return nullptr;
}

void fpviewer_getcelltext(FpViewer *x, symbol *colname, t_rowref rr, char *text, qlong size) {
    if (!text || size <= 0)
        return;
    const qlong slot = filepreferences_slot(rr);
    // Stays null for the "slot" column and for a slot without a name or path. When nothing applies
    // the buffer is left as it came, which jdataview_getcelltext has already made empty.
    symbol *value = nullptr;
    if (colname == sym("name"))
        value = qor::pathslot_getname(slots_of(x), slot);
    else if (colname == sym("path"))
        value = qor::pathslot_getpath(slots_of(x), slot);
    if (value)
        std::snprintf(text, static_cast<size_t>(size), "%s", value->name);
    else if (colname == sym("slot"))
        std::snprintf(text, static_cast<size_t>(size), "%ld", static_cast<long>(slot));
}

void fpviewer_getcellvalue(FpViewer *x, symbol *colname, t_rowref rr, qlong *argc, atom *argv) {
    if (!argc || !argv)
        return;
    const qlong slot = filepreferences_slot(rr);
    // Flags are reduced to 0 or 1 for the check boxes; the bare mask result would be the bit's own
    // value. Other columns return before argc is touched, so the caller's count stays as it was.
    qlong value = 0;
    if (colname == sym("slot"))
        value = slot;
    else if (colname == sym("recursive"))
        value = (qor::pathslot_getflags(slots_of(x), slot) & qor::kSlotSubfolders) ? 1 : 0;
    else if (colname == sym("includeincollective"))
        value = (qor::pathslot_getflags(slots_of(x), slot) & qor::kSlotEmbedded) ? 1 : 0;
    else
        return;
    *argc = 1;
    atom_setlong(argv, value);
}

// The path cell's chooser picks folders: a type list of the viewer's own.
void fpviewer_getcellfiletypes(FpViewer *, symbol *colname, t_rowref, qlong *count,
                               uint32_t **types, char *mustfree) {
    // Static because the caller receives a pointer to it that outlives this call; mustfree is set
    // to 0 so that the caller does not release it.
    static uint32_t folders[] = {FILETYPE_FOLDER};
    if (!count)
        return;
    *count = 0;
    if (mustfree)
        *mustfree = 0;
    // Any other column gets a count of zero, and its type pointer is left unset.
    if (colname == sym("path") && types) {
        *types = folders;
        *count = 1;
    }
}

// Clues name the window's reference page and the key.
void fpviewer_columnclue(FpViewer *, t_jcolumn *column, void *, char **title, char **text,
                         char *ismessage) {
    if (!title || !text || !column)
        return;
    *title = const_cast<char *>(sym("filepreferenceswindow")->name);
    *text = const_cast<char *>(jcolumn_getname(column)->name);
    if (ismessage)
        *ismessage = 1;
}

void fpviewer_cellclue(FpViewer *x, symbol *colname, t_rowref rr, char **title, char **text,
                       char *ismessage, char *) {
    char cell[512];
    fpviewer_getcelltext(x, colname, rr, cell, sizeof cell);
    if (title)
        *title = const_cast<char *>(sym("filepreferenceswindow")->name);
    // The text is turned into a symbol because `cell` is gone when the function returns, while the
    // symbol's name remains. For slot 3 in the "slot" column the key is "3".
    if (text)
        *text = const_cast<char *>(gensym(cell)->name);
    if (ismessage)
        *ismessage = 1;
}

void fpviewer_textcolor(FpViewer *x, symbol *, t_rowref, jrgba *color) {
    // One colour serves every cell; read-only rows are told apart by their enable flag and
    // component, not by this answer.
    if (color)
        std::memcpy(color, x->textcolor, sizeof x->textcolor);
}

// The one test of whether a slot may change, shared by the component answers and the edit handlers
// so that what the table offers and what it accepts agree.
static bool editable(FpViewer *x, t_rowref rr) {
    return !qor::pathslot_isreadonly(slots_of(x), filepreferences_slot(rr));
}

// Either output may be null, in which case it is skipped.
static void answer_component(qlong kind, qlong opts, qlong *component, qlong *options) {
    if (component)
        *component = kind;
    if (options)
        *options = opts;
}

// Components of a row's cells, one message per column: text editing (2)
// for the slots the user may change, with option 1 for names and 25 for
// paths, plain text (0) for the others; check boxes (1).
void fpviewer_name_rowcomponent(FpViewer *x, symbol *, t_rowref rr, qlong *component, qlong *options,
                                symbol **) {
    const bool edits = editable(x, rr);
    answer_component(edits ? 2 : 0, edits ? 1 : 0, component, options);
}

void fpviewer_path_rowcomponent(FpViewer *x, symbol *, t_rowref rr, qlong *component, qlong *options,
                                symbol **) {
    const bool edits = editable(x, rr);
    answer_component(edits ? 2 : 0, edits ? 25 : 0, component, options);
}

// A check box is answered for read-only slots too, so that their state can be seen; set_flag is
// what refuses a change.
void fpviewer_recursive_rowcomponent(FpViewer *, symbol *, t_rowref, qlong *component, qlong *options,
                                     symbol **) {
    answer_component(1, 0, component, options);
}

void fpviewer_includeincollective_rowcomponent(FpViewer *, symbol *, t_rowref, qlong *component,
                                               qlong *options, symbol **) {
    answer_component(1, 0, component, options);
}

static symbol *symbol_arg(qlong argc, atom *argv) {
    // An empty list, or one whose first atom is not a symbol, gives null, which set_text treats as
    // no edit.
    return argc > 0 && argv && atom_gettype(argv) == ATOM_SYM ? atom_getsym(argv) : nullptr;
}

// Sets or clears one flag of the slot; false when the edit is ignored.
static bool set_flag(FpViewer *x, t_rowref rr, qlong argc, atom *argv, qlong flag) {
    if (argc < 1 || !argv || !editable(x, rr))
        return false;
    const qlong slot = filepreferences_slot(rr);
    qlong flags = qor::pathslot_getflags(slots_of(x), slot);
    // The flags are read, changed in one bit and written back whole, so the others survive. With
    // flags 0x100, turning on 0x1 gives 0x101, and turning it off again gives 0x100.
    flags = atom_getlong(argv) ? (flags | flag) : (flags & ~flag);
    qor::pathslot_setflags(slots_of(x), slot, flags);
    return true;
}

// A typed name or path, ignored for slots the user may not change.
static void set_text(FpViewer *x, t_rowref rr, qlong argc, atom *argv,
                     void (*set)(object *, qlong, symbol *)) {
    // Shared by the name and path edits, which differ only in the slot function passed as `set`.
    // The slot is written before the redraw is requested, so the row is drawn from the new text.
    symbol *value = symbol_arg(argc, argv);
    if (!value || !editable(x, rr))
        return;
    set(slots_of(x), filepreferences_slot(rr), value);
    jdataview_redrawrow(x->dv, rr);
}

void fpviewer_name_setvalue(FpViewer *x, symbol *, t_rowref rr, qlong argc, atom *argv) {
    set_text(x, rr, argc, argv, qor::pathslot_setname);
}

void fpviewer_path_setvalue(FpViewer *x, symbol *, t_rowref rr, qlong argc, atom *argv) {
    set_text(x, rr, argc, argv, qor::pathslot_setpath);
}

void fpviewer_recursive_setvalue(FpViewer *x, symbol *, t_rowref rr, qlong argc, atom *argv) {
    // A refused edit changes nothing, so no redraw is requested.
    if (set_flag(x, rr, argc, argv, qor::kSlotSubfolders))
        jdataview_redrawrow(x->dv, rr);
}

// An embedded folder goes into a collective whole: its subfolders are
// not a choice then.
void fpviewer_includeincollective_setvalue(FpViewer *x, symbol *, t_rowref rr, qlong argc, atom *argv) {
    if (!set_flag(x, rr, argc, argv, qor::kSlotEmbedded))
        return;
    // Only the cell's enable mark changes, not the subfolder flag, so the earlier choice is still
    // there when "Embedded" is turned off. fpviewer_addrow applies the same rule when a row is
    // added, and the two must stay in step.
    jdataview_enablecell(x->dv, sym("recursive"), rr, atom_getlong(argv) ? 0 : 1);
    jdataview_redrawrow(x->dv, rr);
}

// Runs once for each row message: moving a single selection from row 1 to row 3 sends "unselected"
// and then "selected", so the window refreshes twice.
static void refresh_window(FpViewer *x) {
    if (x->owner)
        object_method(x->owner, sym("refreshcommands"));
}
void fpviewer_selected(FpViewer *x, symbol *, t_rowref) { refresh_window(x); }
void fpviewer_unselected(FpViewer *x) { refresh_window(x); }
void fpviewer_doubleclick(FpViewer *, symbol *, t_rowref) {}

void fpviewer_newpatcherview(FpViewer *x, object *view) {
    // The box is passed along because the table is shown over its rectangle. Without a data view
    // there is nothing to show.
    if (x->dv)
        jdataview_patchervis(x->dv, view, &x->b.b_ob);
}

void fpviewer_freepatcherview(FpViewer *x, object *view) {
    if (x->dv)
        jdataview_patcherinvis(x->dv, view);
}

// The attribute is bound to four doubles at the given offset, so the field must be a double[4]. Of
// the colours added this way, fpviewer_notify passes on only frgba2.
static void add_colour(qorclass *c, const char *name, size_t offset) {
    object *a = attr_offset_array_new(sym(name), sym("float64"), 4, 0, nullptr, nullptr, 0,
                                      static_cast<qlong>(offset));
    class_addattr(c, a);
}

static void make_class() {
    qorclass *c = class_new("fpviewer", qor::as_method(fpviewer_new),
                            qor::as_method(fpviewer_free), sizeof(FpViewer), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    jbox_initclass(c, kViewerBoxFlags);
    c->c_flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR; // made from its box dictionary
    // Messages reach these functions by name. "getcelltext", "selected" and "unselected" are sent
    // by the data view itself, while the "_rowcomponent" and "_setvalue" names are put together in
    // add_column, so renaming one here means changing the sender as well.
    const struct {
        const char *name;
        method m;
    } methods[] = {
        {"getcelltext", qor::as_method(fpviewer_getcelltext)},
        {"getcellvalue", qor::as_method(fpviewer_getcellvalue)},
        {"getcellfiletypes", qor::as_method(fpviewer_getcellfiletypes)},
        {"columnclue", qor::as_method(fpviewer_columnclue)},
        {"cellclue", qor::as_method(fpviewer_cellclue)},
        {"textcolor", qor::as_method(fpviewer_textcolor)},
        {"name_rowcomponent", qor::as_method(fpviewer_name_rowcomponent)},
        {"path_rowcomponent", qor::as_method(fpviewer_path_rowcomponent)},
        {"recursive_rowcomponent", qor::as_method(fpviewer_recursive_rowcomponent)},
        {"includeincollective_rowcomponent", qor::as_method(fpviewer_includeincollective_rowcomponent)},
        {"name_setvalue", qor::as_method(fpviewer_name_setvalue)},
        {"path_setvalue", qor::as_method(fpviewer_path_setvalue)},
        {"recursive_setvalue", qor::as_method(fpviewer_recursive_setvalue)},
        {"includeincollective_setvalue", qor::as_method(fpviewer_includeincollective_setvalue)},
        {"selected", qor::as_method(fpviewer_selected)},
        {"unselected", qor::as_method(fpviewer_unselected)},
        {"doubleclick", qor::as_method(fpviewer_doubleclick)},
        {"newpatcherview", qor::as_method(fpviewer_newpatcherview)},
        {"freepatcherview", qor::as_method(fpviewer_freepatcherview)},
        // The box fills its container from its own top-left corner.
        {"containersizechange", qor::as_method(jdataview_containersizechange)},
        {"notify", qor::as_method(fpviewer_notify)},
    };
    for (const auto &m : methods)
        class_addmethod(c, m.m, m.name, ATOM_CANT, 0);
    // A pointer that exists only while the program runs, so it is kept out of the box's
    // dictionary, and users may not set it. The owner attribute below is likewise not saved, but
    // stays settable so that the window can be attached.
    class_addattr(c, attr_offset_new(sym("dv"), sym("object"), ATTR_FLAG_USER_NOSET | ATTR_FLAG_NODICTIONARY,
                                     nullptr, nullptr, offsetof(FpViewer, dv)));
    add_colour(c, "brgba", offsetof(FpViewer, brgba));
    add_colour(c, "frgba", offsetof(FpViewer, frgba));
    add_colour(c, "frgba2", offsetof(FpViewer, frgba2));
    class_addattr(c, attr_offset_new(sym("rowheight"), sym("float64"), 0, nullptr, nullptr,
                                     offsetof(FpViewer, rowheight)));
    class_addattr(c, attr_offset_new(sym("owner"), sym("object"), ATTR_FLAG_NODICTIONARY, nullptr,
                                     nullptr, offsetof(FpViewer, owner)));
    class_register(sym("box"), c);
    // fpviewer_new allocates from this, so no viewer can be made before it is set.
    g_class = c;
}

static void add_column(t_jdataview *dv, const char *name, const char *label, qlong width, qlong min,
                       qlong max, bool numeric) {
    // With no `before` column each one is appended, so the order of the calls in
    // fpviewer_makedataview is the order on screen. A name already in use gives null, and the
    // existing column is left as it is.
    t_jcolumn *col = jdataview_addcolumn(dv, sym(name), nullptr);
    if (!col)
        return;
    // Only the label is translated; the name stays fixed because cells are looked up by it.
    jcolumn_setlabel(col, gensym_tr(label));
    jcolumn_setwidth(col, width);
    jcolumn_setminwidth(col, min);
    jcolumn_setmaxwidth(col, max);
    jcolumn_setnumeric(col, numeric);
    jcolumn_setcelltextcolormsg(col, sym("textcolor"));
    // The slot number is read-only, so its column gets neither message, and without a value
    // message the table sends no edits for it. "name" leads to "name_rowcomponent" and
    // "name_setvalue"; a new column needs both methods in make_class.
    if (std::strcmp(name, "slot") != 0) {
        const std::string column = name;
        jcolumn_setrowcomponentmsg(col, sym((column + "_rowcomponent").c_str()));
        jcolumn_setvaluemsg(col, sym((column + "_setvalue").c_str()), nullptr, nullptr);
    }
}

namespace qor {

// May be called repeatedly, since the class is registered only the first time.
void fpviewer_initclass() { std::call_once(g_once, make_class); }

} // namespace qor

extern "C" {

FpViewer *fpviewer_current() { return g_current; }

void fpviewer_makedataview(FpViewer *x) {
    // A second call does nothing, so the columns and settings are set up once per viewer.
    if (!x || x->dv)
        return;
    t_jdataview *dv = jdataview_new();
    if (!dv)
        return;
    x->dv = dv;
    jdataview_setclient(dv, &x->b.b_ob);
    add_column(dv, "slot", "#", 35, 20, 100, true);
    // The lookup may give null if the column could not be added; the column setters accept that
    // and do nothing.
    jcolumn_setcellcluemsg(jdataview_getnamedcolumn(dv, sym("slot")), sym("cellclue"));
    add_column(dv, "name", "Name", 120, 35, 250, false);
    jcolumn_sethideable(jdataview_getnamedcolumn(dv, sym("name")), 1);
    add_column(dv, "path", "Path", 350, 35, 1000, false);
    add_column(dv, "recursive", "Subfolders", 60, 20, 100, true);
    // Decided once, here: changing the window's setting afterwards does not add or remove the
    // "Embedded" column.
    if (FilePreferences *w = window_of(x); w && w->showincludeincollective)
        add_column(dv, "includeincollective", "Embedded", 60, 20, 100, true);
    jdataview_setautosizeright(dv, 1);
    jdataview_setautosizebottom(dv, 1);
    jdataview_setautosizerightcolumn(dv, 1);
    jdataview_setheight(dv, static_cast<qlong>(x->rowheight));
    // The font is copied from the box at this moment; fpviewer_notify follows only the row height
    // and the selection colour.
    jdataview_setfontname(dv, jbox_get_fontname(&x->b.b_ob));
    jdataview_setfontsize(dv, jbox_get_fontsize(&x->b.b_ob));
    jdataview_setselectcolor(dv, reinterpret_cast<const jrgba *>(x->frgba2));
    jdataview_setdragenabled(dv, 0);
    jdataview_setcanselectmultiple(dv, 1);
    jdataview_setcolumnheadercluemsg(dv, sym("columnclue"));
    // The table's colours follow the theme.
    qor::jdataview_link_inspector_colours(dv);
}

void fpviewer_addrow(FpViewer *x, qlong slot) {
    if (!x)
        x = g_current;
    // Slots count from 1, and the row id is the number itself, so slot 0 would become the null row
    // id that means "no row".
    if (!x || !x->dv || slot < 1)
        return;
    const t_rowref rr = filepreferences_row(slot);
    object *slots = slots_of(x);
    // Adding a row that is already there has no effect, but the enable marks below are set again,
    // so a repeated call brings them into line with the slot.
    jdataview_addrow(x->dv, rr);
    jdataview_enablerow(x->dv, rr, qor::pathslot_isreadonly(slots, slot) ? 0 : 1);
    jdataview_showrow(x->dv, rr);
    // An embedded slot starts with its "recursive" cell disabled. Without an owner the mark is not
    // touched, and the cell follows its row.
    if (slots)
        jdataview_enablecell(x->dv, sym("recursive"), rr,
                             (qor::pathslot_getflags(slots, slot) & qor::kSlotEmbedded) ? 0 : 1);
}

} // extern "C"
