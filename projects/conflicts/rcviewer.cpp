/*
** projects/conflicts/rcviewer.cpp
** The "rcviewer" box: the client of the conflict window's data view. Row
** r is the collective's r-th conflict; the action column is a menu of the
** three merge actions, red while none is chosen.
*/
#include "projects/conflicts/conflicts_window.h"
#include "projects/collectives/collective_merge.h"
#include "projects/collectives/collective_directory.h"

#include "core/classes/class_record.h"
#include "dataview/table/table_window.h"
#include "files/loading/recent_items.h"
#include "files/translation/translation.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/systime.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace qor::conflicts {
namespace {

// Answers the data view's messages about the conflict list. Handlers that need a row's data turn
// its row reference into an index, fetch the entry from the collective held by the owning window
// and read it afresh, so no row data is kept here. A menu choice is stored in the entry's merge
// action, which the cell text, menu mark, colour and style all read back. The class must be made
// before any box, because the constructor allocates from g_class; the constructor then builds the
// view and its columns, and the destructor frees the view before the box.
constexpr qlong kViewerFlags = JBOX_COLOR | JBOX_FONTATTR;
constexpr qlong kMenuComponent = 5;
constexpr uint32_t kBundle = 0x694C6158; // 'iLaX'

qorclass *g_class = nullptr;
std::once_flag g_once;

symbol *sym(const char *text) { return gensym(text); }
// A row reference carries the conflict's index in the pointer itself, so it must not be
// dereferenced.
qlong row_of(t_rowref rr) { return qlong(reinterpret_cast<intptr_t>(rr)); }

// The cast relies on owner being a Window, whose first member is its object header.
Window *owner_of(Viewer *x) { return reinterpret_cast<Window *>(x->owner); }

// Null without an owner or a collective, so callers test the result before use. The index is
// passed on without a range check.
xpcentry *entry_of(Viewer *x, t_rowref rr) {
    Window *w = owner_of(x);
    return w && w->collective ? xpcoll_getconflict(w->collective, row_of(rr)) : nullptr;
}

// Any action but 2 or 3 reads as not chosen. The arrows are UTF-8 bytes and point at the chosen
// version's column: device stands left of the action column, disk right of it.
std::string action_text(qlong action) {
    char text[256];
    if (action == 2)
        std::snprintf(text, sizeof text, "\xE2\x86\x90 %s", str_tr("Use Device Version"));
    else if (action == 3)
        std::snprintf(text, sizeof text, "%s \xE2\x86\x92", str_tr("Use Disk Version"));
    else
        std::snprintf(text, sizeof text, "%s", str_tr("Choose..."));
    return text;
}

// Cuts the value to size - 1 bytes and ends it with a zero. It goes through "%s" so that a percent
// sign in a file name is not taken as a format.
void put(char *text, qlong size, const std::string &value) {
    if (text && size > 0)
        std::snprintf(text, size_t(size), "%s", value.c_str());
}

// A row without an entry gets empty text; an unknown column leaves the buffer as it was. Names are
// compared by pointer, since gensym gives one symbol per text.
void getcelltext(Viewer *x, symbol *colname, t_rowref rr, char *text, qlong size) {
    xpcentry *e = entry_of(x, rr);
    if (!e)
        return put(text, size, "");
    if (colname == sym("name"))
        put(text, size, e->filename);
    else if (colname == sym("device"))
        put(text, size, version_text(e->type, e->moddate, e->size));
    else if (colname == sym("disk"))
        put(text, size, version_text(e->type, e->diskmoddate, e->disksize));
    else if (colname == sym("action"))
        put(text, size, action_text(e->mergeaction));
}

// The value is the item's place in the menu, not the merge action: action 2 gives 1, action 3
// gives 2, anything else 0.
void getcellvalue(Viewer *x, symbol *colname, t_rowref rr, qlong *argc, atom *argv) {
    xpcentry *e = entry_of(x, rr);
    if (!e || !argc || !argv || colname != sym("action"))
        return;
    *argc = 1;
    atom_setlong(argv, e->mergeaction == 2 ? 1 : e->mergeaction == 3 ? 2 : 0);
}

// On entry argc is the room in argv, on return the number of items. The item order must match the
// places in getcellvalue and the actions table in action_setvalue.
void getcellmenu(Viewer *x, symbol *colname, t_rowref rr, qlong *argc, atom *argv, char **enabled,
                 qlong *current) {
    xpcentry *e = entry_of(x, rr);
    if (!argc || !argv)
        return;
    if (!e || colname != sym("action") || *argc < 3) {
        *argc = 0;
        return;
    }
    // Equal dates: both versions are the older.
    const char *device = str_tr(e->diskmoddate >= e->moddate ? "Older" : "Newer");
    // With the device dated 100 and the disk 200, the device version is labelled Older and the
    // disk version Newer.
    const char *disk = str_tr(e->moddate >= e->diskmoddate ? "Older" : "Newer");
    char use[256], item[320];
    atom_setsym(argv, gensym(str_tr("No Action")));
    // The translated text serves as the format, so a translation must keep its single %s.
    std::snprintf(use, sizeof use, str_tr("Use (%s) Device Version"), device);
    std::snprintf(item, sizeof item, "\xE2\x86\x90 %s", use);
    atom_setsym(argv + 1, gensym(item));
    std::snprintf(use, sizeof use, str_tr("Use (%s) Disk Version"), disk);
    std::snprintf(item, sizeof item, "%s \xE2\x86\x92", use);
    atom_setsym(argv + 2, gensym(item));
    *argc = 3;
    // One byte per item, all enabled. No pointer to the block is kept here, so it passes to the
    // caller.
    if (enabled) {
        *enabled = static_cast<char *>(sysmem_newptr(3));
        if (*enabled)
            std::memset(*enabled, 1, 3);
    }
    if (current)
        *current = e->mergeaction == 2 ? 1 : e->mergeaction == 3 ? 2 : 0;
}

void action_setvalue(Viewer *x, symbol *, t_rowref rr, qlong argc, atom *argv) {
    xpcentry *e = entry_of(x, rr);
    if (!e || argc < 1 || !argv)
        return;
    // Indexed by menu place: place 1 stores action 2, place 2 stores action 3, and place 0 clears
    // the choice.
    static const qlong actions[] = {0, 2, 3};
    qlong chosen = atom_getlong(argv);
    // The menu cell hands over the chosen item's text, not its place.
    if (atom_gettype(argv) == ATOM_SYM) {
        // The menu is built again for the same row and its symbols compared with the one received.
        // Passing null for the last two arguments avoids allocating an enabled array.
        atom items[3];
        qlong n = 3;
        getcellmenu(x, sym("action"), rr, &n, items, nullptr, nullptr);
        // Text that matches no item stays at -1 and changes nothing.
        chosen = -1;
        for (qlong i = 0; i < n; i++)
            if (atom_getsym(items + i) == atom_getsym(argv))
                chosen = i;
    }
    if (chosen >= 0 && chosen < 3)
        xpcentry_setmergeaction(e, actions[chosen]);
    // Runs even when the choice was refused, so the cell shows the stored action again.
    jdataview_redrawrow(x->dv, rr);
}

void action_rowcomponent(Viewer *, symbol *, t_rowref, qlong *component, qlong *options, symbol **) {
    if (component)
        *component = kMenuComponent;
    if (options)
        *options = 0;
}

// A row without an entry counts as decided, so it is not highlighted.
bool undecided(Viewer *x, t_rowref rr) {
    xpcentry *e = entry_of(x, rr);
    return e && e->mergeaction != 2 && e->mergeaction != 3;
}

// Leaves the colour untouched for decided rows, so the caller's own value stands.
void textcolor(Viewer *x, symbol *, t_rowref rr, jrgba *color) {
    if (color && undecided(x, rr))
        *color = {1, 0, 0, 1};
}

void textstyle(Viewer *x, symbol *, t_rowref rr, qlong *style, qlong *) {
    if (style && undecided(x, rr))
        *style = 1;
}

// A version opened as a document of its type: the device's from the
// collective's volume, the disk's from its folder (and so among the
// recent files, as the opener records).
void doubleclick(Viewer *x, symbol *colname, t_rowref rr) {
    xpcentry *e = entry_of(x, rr);
    Window *w = owner_of(x);
    if (!e || !w)
        return;
    // Double clicks on the name and action columns do nothing. A non-null entry already implies
    // that the window has a collective.
    if (colname == sym("device"))
        recent_openfile(e->filename.c_str(), xpcoll_getvol(w->collective), e->type);
    else if (colname == sym("disk") && e->diskfolder)
        recent_openfile(e->filename.c_str(), e->diskfolder, e->type);
}

void selected(Viewer *x, symbol *, t_rowref) {
    if (Window *w = owner_of(x); w && w->window)
        object_method(w->window, sym("commandupdate"));
}
void unselected(Viewer *x) { selected(x, nullptr, nullptr); }

void *viewer_new(symbol *, qlong argc, atom *argv) {
    auto *x = qor::table_viewer_alloc<Viewer>(g_class, kViewerFlags, argc, argv);
    if (!x)
        return nullptr;
    jbox_ready(&x->b);
    // Reads x->rowheight, so that field must be set before this call.
    viewer_makedataview(x);
    return x;
}

void viewer_free(Viewer *x) {
    if (x->dv)
        object_free(x->dv);
    // Cleared before the box is freed, so nothing run by jbox_free can reach the freed view
    // through it.
    x->dv = nullptr;
    jbox_free(&x->b);
}

// Runs once. If class_new fails, g_class stays null and no later call tries again.
void make_class() {
    qorclass *c = class_new("rcviewer", qor::as_method(viewer_new), qor::as_method(viewer_free), sizeof(Viewer),
                            nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    jbox_initclass(c, kViewerFlags);
    c->c_flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    using Common = qor::TableViewerMethods<Viewer>;
    // Handlers are found by name, so the names given to the action column in viewer_makedataview
    // must appear here. ATOM_CANT leaves the arguments untyped: a handler's parameters must match
    // what its caller passes.
    const struct {
        const char *name;
        method m;
    } methods[] = {
        {"getcelltext", qor::as_method(getcelltext)},
        {"getcellvalue", qor::as_method(getcellvalue)},
        {"getcellmenu", qor::as_method(getcellmenu)},
        {"getcelltextcolor", qor::as_method(textcolor)},
        {"getcelltextstyle", qor::as_method(textstyle)},
        {"action_setvalue", qor::as_method(action_setvalue)},
        {"action_rowcomponent", qor::as_method(action_rowcomponent)},
        {"doubleclick", qor::as_method(doubleclick)},
        {"selected", qor::as_method(selected)},
        {"unselected", qor::as_method(unselected)},
        {"newpatcherview", qor::as_method(Common::newpatcherview)},
        {"freepatcherview", qor::as_method(Common::freepatcherview)},
        {"notify", qor::as_method(Common::notify)},
        // The box fills its container from its own top-left corner.
        {"containersizechange", qor::as_method(jdataview_containersizechange)},
    };
    for (const auto &m : methods)
        class_addmethod(c, m.m, m.name, ATOM_CANT, 0);
    class_addattr(c, attr_offset_new(sym("dv"), sym("object"), ATTR_FLAG_USER_NOSET | ATTR_FLAG_NODICTIONARY,
                                     nullptr, nullptr, offsetof(Viewer, dv)));
    qor::table_viewer_addcolour(c, "brgba", offsetof(Viewer, brgba), "1. 1. 1. 1.");
    qor::table_viewer_addcolour(c, "frgba", offsetof(Viewer, frgba), "0.96 0.96 0.96 1.");
    qor::table_viewer_addcolour(c, "frgba2", offsetof(Viewer, frgba2), "0.65 0.67 0.75 1.");
    class_addattr(c, attr_offset_new(sym("rowheight"), sym("float64"), 0, nullptr, nullptr,
                                     offsetof(Viewer, rowheight)));
    class_attr_addattr_parse(c, sym("patching_rect"), sym("default"), sym("float64"), 0, "0. 0. 200. 200.");
    class_register(sym("box"), c);
    g_class = c;
}

// The name stays untranslated because the handlers compare against it; only the label is
// translated.
void add_column(t_jdataview *dv, const char *name, const char *label, qlong width, qlong max) {
    t_jcolumn *col = jdataview_addcolumn(dv, sym(name), nullptr);
    if (!col)
        return;
    jcolumn_setlabel(col, gensym_tr(label));
    jcolumn_setwidth(col, width);
    jcolumn_setminwidth(col, 35);
    jcolumn_setmaxwidth(col, max);
    jcolumn_sethideable(col, 1);
}

} // namespace

void viewer_initclass() { std::call_once(g_once, make_class); }

// Returns early when a view exists, so a second call cannot add the columns twice.
void viewer_makedataview(Viewer *x) {
    if (x->dv)
        return;
    x->dv = qor::table_viewer_dataview(&x->b, x->rowheight);
    if (!x->dv)
        return;
    jdataview_setcanselectmultiple(x->dv, 1);
    add_column(x->dv, "name", "Name", 200, 450);
    add_column(x->dv, "device", "Device Version", 160, 250);
    add_column(x->dv, "action", "Action", 140, 250);
    // Set on this column alone, so the red text and the style never reach the others.
    if (t_jcolumn *action = jdataview_getnamedcolumn(x->dv, sym("action"))) {
        jcolumn_setrowcomponentmsg(action, sym("action_rowcomponent"));
        jcolumn_setvaluemsg(action, sym("action_setvalue"), nullptr, nullptr);
        jcolumn_setcelltextcolormsg(action, sym("getcelltextcolor"));
        jcolumn_setcelltextstylemsg(action, sym("getcelltextstyle"));
    }
    // Added last so that it is the rightmost column, the one that autosizing stretches.
    add_column(x->dv, "disk", "Disk Version", 160, 250);
    jdataview_setautosizerightcolumn(x->dv, 1);
}

// Sizes are divided as integers and so rounded down: 1023 stays in bytes, 1536 gives 1 KB, 1048575
// gives 1023 KB and 1572864 gives 1 MB.
std::string version_text(uint32_t type, uint64_t date, uint64_t size) {
    datetime d{};
    systime_secondstodate(date, &d);
    char when[128] = "";
    sysdateformat_formatdatetime(&d, 16, 0, when, sizeof when);
    if (type == kBundle)
        return when;
    char amount[128];
    if (size < 1024)
        std::snprintf(amount, sizeof amount, str_tr(" - %ld bytes"), long(size));
    else if (size < 1048576)
        std::snprintf(amount, sizeof amount, str_tr(" - %ld KB"), long(size / 1024));
    else
        std::snprintf(amount, sizeof amount, str_tr(" - %ld MB"), long(size / 1048576));
    return std::string(when) + amount;
}

} // namespace qor::conflicts
