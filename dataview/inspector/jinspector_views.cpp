/*
** dataview/inspector/jinspector_views.cpp
** The views of an inspector box: every view change filters all rows
** again, narrows them by the search text and makes one open section per
** category that keeps a row, in byte order of the category names. Also
** the basic marks given to classes that mark too few, and the all tab's
** category menu.
*/
#include "dataview/inspector/jinspector_views.h"

#include "core/classes/class_record.h"
#include "core/objects/object_serial.h"

#include "qor/atom.h"
#include "qor/attrprops.h"
#include "qor/defer.h"
#include "qor/hashtab.h"
#include "qor/jbox.h"
#include "qor/jdataview.h"
#include "qor/jgraphics.h"
#include "qor/jpopupmenu.h"
#include "qor/locatefile.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/patcherview.h"
#include "qor/path.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/systime.h"
#include "qor/translation.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

symbol *sym(const char *text) { return gensym(text); }

// The view names as symbols. Equal names give the same symbol, so views are told apart by
// comparing pointers.
struct ViewNames {
    symbol *basic, *recent, *all, *layout, *color, *common, *uncategorized, *empty;
};
// Filled once by jinspector_syminit. Read it through names(), which makes sure that has happened.
ViewNames g_names;
std::once_flag g_names_once;

const ViewNames &names() {
    jinspector_syminit();
    return g_names;
}

// Categories sort by the bytes of their names, as the menu and sections list them.
struct ByteOrder {
    // Capitals come before small letters in byte order, so "Zoom" is listed ahead of "alpha".
    bool operator()(symbol *a, symbol *b) const { return std::strcmp(a->name, b->name) < 0; }
};

// The section and the mark belong to the current view and are reset by show_view. The menu number
// outlives a view change.
struct Category {
    t_jdataview_section *section = nullptr; // in the current view, or none
    bool marked = false;                    // a row of it passes the current view
    int item = 0;                           // its number in the category menu
};

object *first_of(attreditor *row) { return row ? objectlist_getfirst(row->list) : nullptr; }

// The name needs at least one character before the ending, so ".svg" alone does not count. The
// test is case sensitive.
bool ends_with_svg(const std::string &s) {
    return s.size() > 4 && s.compare(s.size() - 4, 4, ".svg") == 0;
}

// What a category is called in a section header or the menu.
std::string shown_name(symbol *category) {
    // For example, "clock.svg" is shown as "clock".
    std::string s = category->name;
    return ends_with_svg(s) ? s.substr(0, s.size() - 4) : s;
}

// Changes only a to z. All other bytes, including those of multi-byte UTF-8 characters, stay as
// they are, so accented letters still have to match exactly.
std::string ascii_upper(std::string s) {
    for (char &c : s)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return s;
}

// Asks a controller for a name, with or without an index argument. The method writes through the
// pointer, so the result stays null if there is no controller, no such method or no answer.
symbol *ask_name(object *controller, const char *message, qlong index, bool indexed) {
    symbol *answer = nullptr;
    if (!controller || !object_getmethod(controller, sym(message)))
        return nullptr;
    if (indexed)
        object_method(controller, sym(message), index, &answer);
    else
        object_method(controller, sym(message), &answer);
    return answer;
}

// With a controller, the controller decides. If it offers no filter the result is null and the tab
// shows no rows. The layout filter is used only when there is no controller at all.
jinspector_filter common_filter(jinspector *x) {
    if (x->controller && object_getmethod(x->controller, sym("getcommontabfiltermethod")))
        if (void *m = object_method(x->controller, sym("getcommontabfiltermethod")))
            return reinterpret_cast<jinspector_filter>(m);
    return x->controller ? nullptr : jinspector_filter_layout;
}

// A null filter is a valid result: show_view then hides all rows.
jinspector_filter filter_of(jinspector *x, qlong index) {
    switch (index) {
    case JINSPECTOR_VIEW_BASIC:
        return jinspector_filter_basic;
    case JINSPECTOR_VIEW_COMMON:
        return common_filter(x);
    case JINSPECTOR_VIEW_RECENT:
        return jinspector_filter_recent;
    case JINSPECTOR_VIEW_ALL:
        return jinspector_filter_all;
    case JINSPECTOR_VIEW_CATEGORY:
        return jinspector_filter_category;
    default:
        return nullptr; // nothing settles what another index shows
    }
}

// The hash table gives its keys in no useful order, so the rows are sorted here, and both the
// views and the choice of basic rows depend on that order. Rows that compare equal keep the order
// of the keys. Without editors the result is empty.
std::vector<attreditor *> rows_in_order(jinspector *x) {
    std::vector<attreditor *> rows;
    qlong count = 0;
    symbol **keys = nullptr;
    if (x->editors && hashtab_getkeys(x->editors, &count, &keys) == QERR_NONE) {
        for (qlong i = 0; i < count; i++)
            if (attreditor *e = jinspector_editor(x, keys[i]))
                rows.push_back(e);
        sysmem_freeptr(keys);
    }
    std::stable_sort(rows.begin(), rows.end(), [](attreditor *a, attreditor *b) {
        return jinspector_row_compare(a, b) < 0;
    });
    return rows;
}

void show_view(jinspector *x, qlong index, symbol *category);

void selectview_message(jinspector *x, qlong index) { jinspector_selectview(x, index); }
void selectcategory_message(jinspector *x, symbol *name) { jinspector_selectcategory(x, name); }

// Runs later than the menu that queued it, so the box is named by its serial number and not by its
// address. If the box is gone by then, the lookup finds nothing and the call ends.
void opencategory_deferred(void *, symbol *, short argc, atom *argv) {
    if (argc < 2)
        return;
    object *o = qor::object_byserial(uint64_t(atom_getlong(argv)));
    if (o)
        jinspector_opencategory(reinterpret_cast<jinspector *>(o), atom_getsym(argv + 1));
}

// The tab box's rectangle on the screen, from the first view of its patcher.
qrect tab_on_screen(object *tab) {
    qrect r = {0, 0, 0, 0};
    object *view = tab ? jpatcher_get_firstview(jbox_get_patcher(tab)) : nullptr;
    // Without a tab, a view or a rectangle the result stays all zero.
    if (!view || jbox_get_rect_for_view(tab, view, &r) != QERR_NONE)
        return r;
    double sx = r.x, sy = r.y;
    // If the conversion fails, the canvas coordinates are kept.
    if (patcherview_canvas_to_screen(view, r.x, r.y, &sx, &sy) == QERR_NONE) {
        r.x = sx;
        r.y = sy;
    }
    return r;
}

// A data view cleared since the view was made no longer holds its sections.
t_jdataview_section *live_section(jinspector *x, t_jdataview_section *s) {
    // The pointer is only compared, never followed, because it may belong to a section that no
    // longer exists. The search starts at 1, so section 0 is never returned. With no data view or
    // a null section the count is 0 and the result is null.
    for (qlong i = 1, n = x->dv && s ? jdataview_numsections(x->dv) : 0; i < n; i++)
        if (jdataview_getnthsection(x->dv, i) == s)
            return s;
    return nullptr;
}

std::map<symbol *, t_jsurface *> &icon_cache() {
    static std::map<symbol *, t_jsurface *> cache; // kept for the program's life
    return cache;
}

} // namespace

// The order of this map is the order of the sections and of the category menu, as both are made by
// walking it.
struct jinspector_categories {
    std::map<symbol *, Category, ByteOrder> table;
};

void jinspector_syminit(void) {
    // The names are translated once, on the first call, and stay the same for the rest of the run.
    std::call_once(g_names_once, [] {
        g_names.basic = gensym_tr("Basic");
        g_names.recent = gensym_tr("Recent");
        // This name carries a mark after the translated word, so the bare word is a different
        // symbol and does not equal n.all.
        g_names.all = gensym((std::string(str_tr("All")) + " \xE2\x96\xBE").c_str());
        g_names.layout = gensym_tr("Layout");
        g_names.color = gensym_tr("Color");
        g_names.common = gensym_tr("Common");
        g_names.uncategorized = gensym_tr("Uncategorized");
        g_names.empty = gensym("");
    });
}

// The common tab takes its name from the controller and falls back to the layout name. An unknown
// index gives the empty name, which tells show_view to look for a name elsewhere. Only the common
// tab uses x, so x may be null.
symbol *jinspector_viewname(jinspector *x, qlong index) {
    const ViewNames &n = names();
    switch (index) {
    case JINSPECTOR_VIEW_BASIC:
        return n.basic;
    case JINSPECTOR_VIEW_COMMON: {
        if (!x || !x->controller)
            return n.layout;
        symbol *s = ask_name(x->controller, "getcommontabname", 0, false);
        return s ? s : n.layout;
    }
    case JINSPECTOR_VIEW_RECENT:
        return n.recent;
    case JINSPECTOR_VIEW_ALL:
        return n.all;
    default:
        return n.empty;
    }
}

namespace {

// Rebuilds the view in a fixed order: set the name, clear the data view, reset the categories,
// filter the rows, make sections for the marked categories, then add the rows to them. Each step
// uses what the one before it left.
void show_view(jinspector *x, qlong index, symbol *category) {
    const ViewNames &n = names();
    symbol *name = jinspector_viewname(x, index);
    if (name == n.empty)
        name = category ? category : ask_name(x->controller, "viewnameforindex", index, true);
    // Must be set before any row is filtered, because jinspector_filter_category reads it to know
    // what to show.
    x->viewname = name ? name : n.empty;
    jinspector_filter filter = filter_of(x, index);
    if (x->dv)
        jdataview_clear(x->dv);
    // The old sections went with the clear, so their pointers are dropped. The menu number is
    // carried over, so a choice from a menu that is still up finds its category.
    if (x->categories)
        for (auto &[key, c] : x->categories->table)
            c = Category{nullptr, false, c.item};
    const std::vector<attreditor *> rows = rows_in_order(x);
    for (attreditor *row : rows) {
        // The view's filter and the search text must both pass. The tools also read this flag to
        // decide whether a row needs redrawing.
        row->shown = filter && filter(x, row) && jinspector_filter_text(x, row);
        // Indexing adds the category if it was not collected before, so a shown row always has an
        // entry.
        if (row->shown && x->categories)
            x->categories->table[attreditor_category(row)].marked = true;
    }
    // Made only after all rows were filtered, so a category that keeps no row gets no section, and
    // the sections come in map order rather than in the order of the rows.
    if (x->dv && x->categories)
        for (auto &[key, c] : x->categories->table)
            if (c.marked)
                c.section = jdataview_newsection(x->dv, shown_name(key).c_str(), key,
                                                 jinspector_categoryicon(key), 1, 1);
    // A second pass is needed because the sections did not exist during the first.
    for (attreditor *row : rows)
        if (row->shown && x->dv)
            if (t_jdataview_section *s = jinspector_rowsection(x, row))
                jdataview_addrowtosection(x->dv, s, row);
    if (x->dv) {
        jdataview_resort(x->dv);
        jdataview_scrolltotop(x->dv);
    }
    // Only the tab views are saved here. jinspector_selectcategory saves the category name itself.
    if (index >= JINSPECTOR_VIEW_BASIC && index <= JINSPECTOR_VIEW_ALL)
        objectlist_savetabpreference(x->inspectees, x->viewname);
}

} // namespace

void jinspector_selectview(jinspector *x, qlong index) {
    if (x)
        show_view(x, index, nullptr);
}

// A name that belongs to a tab opens that tab, and any other name is shown as a category. Basic
// and Recent are accepted in English as well as translated, so those English names work in any
// language.
void jinspector_selectcategory(jinspector *x, symbol *name) {
    if (!x || !name)
        return;
    const ViewNames &n = names();
    if (name == gensym("Basic") || name == n.basic)
        return jinspector_selectview(x, JINSPECTOR_VIEW_BASIC);
    if (name == n.common)
        return jinspector_selectview(x, JINSPECTOR_VIEW_COMMON);
    if (name == gensym("Recent") || name == n.recent)
        return jinspector_selectview(x, JINSPECTOR_VIEW_RECENT);
    if (name == n.all)
        return jinspector_selectview(x, JINSPECTOR_VIEW_ALL);
    show_view(x, JINSPECTOR_VIEW_CATEGORY, name);
    if (x->dv)
        jdataview_resort(x->dv);
    objectlist_savetabpreference(x->inspectees, name);
}

// ---- the filters ----

qlong jinspector_filter_basic(jinspector *, attreditor *row) { return row && row->basic; }

// Passes box attributes, except for the four names listed here.
qlong jinspector_filter_layout(jinspector *, attreditor *row) {
    if (!row || !row->boxattr)
        return 0;
    for (const char *hidden : {"ignoreclick", "varname", "hint", "annotation"})
        if (row->name == sym(hidden))
            return 0;
    return 1;
}

qlong jinspector_filter_color(jinspector *, attreditor *row) {
    object *first = first_of(row);
    return first && object_attr_geteditortype(first, row->name) == sym("rgba");
}

// The patching rectangle is never shown as recent, even if it is in the list. The row's boxattr
// flag picks which list is asked.
qlong jinspector_filter_recent(jinspector *, attreditor *row) {
    object *first = first_of(row);
    return first && row->name != sym("patching_rect") &&
           jinspector_isrecent(first, row->name, row->boxattr);
}

qlong jinspector_filter_all(jinspector *, attreditor *row) {
    object *first = first_of(row);
    return first && !object_attr_params_purgeable(first, row->name);
}

// Purgeable attributes are out in any case. The colour view then goes by editor type and so
// gathers rows across categories. Other names match the row's category. Last, the name of the
// class shared by all the objects brings in that class's rows whatever their category, box
// attributes included.
qlong jinspector_filter_category(jinspector *x, attreditor *row) {
    object *first = first_of(row);
    if (!first || object_attr_params_purgeable(first, row->name))
        return 0;
    const ViewNames &n = names();
    if (x->viewname == n.color)
        return object_attr_geteditortype(first, row->name) == sym("rgba");
    if (attreditor_category(row) == x->viewname || x->viewname == n.all)
        return 1;
    return objectlist_sameclass(row->list) && objectlist_classname(row->list) == x->viewname;
}

// Whole texts, not fixed buffers: a long search text or label is still
// compared in full.
qlong jinspector_filter_text(jinspector *x, attreditor *row) {
    // Without a search text all rows pass, so the text filter has no effect until something is
    // typed.
    if (!x->filter || !x->filter->name[0])
        return 1;
    if (!row)
        return 0;
    object *first = first_of(row);
    const std::string filter = x->filter->name;
    const std::string name = row->name->name;
    // A row without objects, or an attribute without a label, is searched by its name alone.
    symbol *label_sym = first ? object_attr_getlabel(first, row->name) : row->name;
    const std::string label = label_sym ? label_sym->name : name;
    if (name.find(filter) != std::string::npos || label.find(filter) != std::string::npos)
        return 1;
    // Both sides are raised to capitals for the second try. The text "col" is not in "bgColor" as
    // written, but "COL" is in "BGCOLOR", so the row passes.
    const std::string upper = ascii_upper(filter);
    return ascii_upper(name).find(upper) != std::string::npos ||
           ascii_upper(label).find(upper) != std::string::npos;
}

// ---- categories ----

symbol *attreditor_category(attreditor *row) {
    object *first = first_of(row);
    if (!first)
        return names().uncategorized;
    // The attribute's own category comes first, then the class name of the objects, and the
    // uncategorized name only if both are missing. The result is never null, so it can be used as
    // a map key.
    symbol *c = object_attr_attr_getsym(first, row->name, sym("category"));
    if (c && c->name[0])
        return c;
    if (symbol *cls = objectlist_classname(row->list))
        return cls;
    return names().uncategorized;
}

// Starts from an empty table, so all sections are null and all menu numbers 0. Rows find no
// section again until the next show_view.
void jinspector_collectcategories(jinspector *x) {
    jinspector_freecategories(x);
    x->categories = new jinspector_categories;
    // The index expression alone inserts the category; its entry keeps the default values.
    for (attreditor *row : rows_in_order(x))
        x->categories->table[attreditor_category(row)];
}

// The pointer is set to null because the other functions test it before using the table.
void jinspector_freecategories(jinspector *x) {
    delete x->categories;
    x->categories = nullptr;
}

// Gives null when the category is unknown, has no section in this view, or its section was cleared
// since.
t_jdataview_section *jinspector_rowsection(jinspector *x, attreditor *row) {
    if (!x->categories)
        return nullptr;
    auto it = x->categories->table.find(attreditor_category(row));
    return live_section(x, it == x->categories->table.end() ? nullptr : it->second.section);
}

void jinspector_analyzeattributes(jinspector *x) {
    const std::vector<attreditor *> rows = rows_in_order(x);
    // Only the object's own rows count: "varname" is basic on every box.
    qlong own = 0, basic = 0;
    for (attreditor *row : rows) {
        own += !row->boxattr;
        basic += !row->boxattr && row->basic;
    }
    // Three or more marked rows are enough, and the class's own choice is left alone.
    if (basic > 2)
        return;
    // Fills up to five basic rows in sorted order. With eight own rows and one marked, room is 4,
    // so the first four unmarked ones are added.
    qlong room = 5 - basic;
    for (attreditor *row : rows)
        if (room > 0 && !row->boxattr && !row->basic) {
            row->basic = 1;
            room--;
        }
    // With at most two rows of its own, the class would still have a nearly empty tab, so four box
    // attributes are marked as well.
    if (own > 2)
        return;
    for (attreditor *row : rows)
        if (row->boxattr)
            for (const char *name : {"hidden", "varname", "annotation", "color"})
                if (row->name == sym(name))
                    row->basic = 1;
}

// ---- the category menu ----

t_jsurface *jinspector_categoryicon(symbol *category) {
    // Only a category named like an SVG file can have an icon; the others give null.
    if (!category || !ends_with_svg(category->name))
        return nullptr;
    auto &cache = icon_cache();
    if (auto it = cache.find(category); it != cache.end())
        return it->second;
    // A category names a file of the search path, never a place of its own.
    const std::string name = category->name;
    // The length test guarantees that the whole name and its closing zero fit in the buffer below,
    // so a long name is refused rather than cut to a different file name.
    if (name.size() >= PATH_CHARS_MAX || name.find_first_of("/\\:") != std::string::npos ||
        name[0] == '.')
        return nullptr;
    char file[PATH_CHARS_MAX];
    std::strncpy(file, name.c_str(), sizeof file - 1);
    file[sizeof file - 1] = 0;
    int16_t path = 0;
    uint32_t type = 0;
    if (locatefile_extended(file, &path, &type, nullptr, 0) != QERR_NONE)
        return nullptr; // looked up again next time
    t_jsvg *svg = jsvg_create_from_file(file, path);
    if (!svg)
        return nullptr;
    double w = 0, h = 0;
    jsvg_get_size(svg, &w, &h);
    // Sizes are rounded up so that no edge is cut off: 15.2 by 16 becomes 16 by 16. An empty size
    // becomes 1 by 1.
    t_jsurface *surface = jgraphics_image_surface_create(
        JGRAPHICS_FORMAT_ARGB32, std::max(1, int(std::ceil(w))), std::max(1, int(std::ceil(h))));
    if (surface) {
        if (t_jgraphics *g = jgraphics_create(surface)) {
            jsvg_render(svg, g);
            jgraphics_destroy(g);
        }
        // The cache keeps the surface, so callers must not destroy it.
        cache[category] = surface;
    }
    jsvg_destroy(svg);
    return surface;
}

// Opens one section, closes the rest and scrolls to it. If the category has no section in the
// current view nothing changes, so the open sections are not lost.
void jinspector_opencategory(jinspector *x, symbol *category) {
    if (!x || !x->dv || !x->categories)
        return;
    auto it = x->categories->table.find(category);
    t_jdataview_section *chosen =
        live_section(x, it == x->categories->table.end() ? nullptr : it->second.section);
    if (!chosen)
        return;
    // This loop starts at 0, unlike live_section, so the first section is closed too.
    for (qlong i = 0, n = jdataview_numsections(x->dv); i < n; i++) {
        t_jdataview_section *s = jdataview_getnthsection(x->dv, i);
        jdataview_section_setopen(x->dv, s, s == chosen);
    }
    jdataview_scrolltosection(x->dv, chosen);
}

void jinspector_tabdrag(void *box, object *tab, symbol *tabname, qlong offset) {
    auto *x = static_cast<jinspector *>(box);
    if (!x)
        return;
    // A call without a tab name forgets the last menu, so the next press opens it without waiting.
    if (!tabname) {
        x->lastmenu = 0;
        return;
    }
    if (tabname != jinspector_viewname(x, JINSPECTOR_VIEW_ALL) || !x->categories)
        return;
    // A press that closed the menu must not open it again at once.
    if (x->lastmenu && systime_ms() - x->lastmenu < 1001)
        return;
    t_jpopupmenu *menu = jpopupmenu_create();
    if (!menu)
        return;
    jpopupmenu_setstandardstyle(menu, 1, 0, 0);
    // Numbers start at 1 because a result of 0 or less means that nothing was chosen. Each number
    // is stored with its category, so the choice can be matched later.
    int item = 1;
    for (auto &[key, c] : x->categories->table) {
        c.item = item;
        // Plain item text: a category's name is never read as menu markup.
        jpopupmenu_additem(menu, item++, shown_name(key).c_str(), nullptr, 0, 0,
                           jinspector_categoryicon(key));
    }
    qrect r = tab_on_screen(tab);
    // The menu starts at the offset inside the tab. With a width of 80 and an offset of 30, 50
    // remains; the width never goes below 0.
    r.x += double(offset);
    r.width = std::max(0.0, r.width - double(offset));
    // Taken before the menu opens, because x may no longer exist when the popup returns.
    const uint64_t serial = qor::object_serial(x);
    const int chosen = jpopupmenu_popup_belowrect(menu, r, 0);
    // Destroyed before the check below, so that the early return does not leak the menu.
    jpopupmenu_destroy(menu);
    if (qor::object_byserial(serial) != &x->b.b_ob)
        return; // the box went while the menu was up
    x->lastmenu = systime_ms();
    // A clock reading of 0 would look like no menu at all, so it is stored as 1.
    if (!x->lastmenu)
        x->lastmenu = 1;
    if (chosen <= 0)
        return;
    // Matched by stored number, not by position. If the categories were collected again while the
    // menu was up, their numbers are 0 and nothing is opened.
    for (auto &[key, c] : x->categories->table)
        if (c.item == chosen) {
            // The serial number travels instead of the pointer, since the box can be freed before
            // the deferred call runs.
            atom a[2];
            atom_setlong(a, qlong(serial));
            atom_setsym(a + 1, key);
            defer_low(nullptr, opencategory_deferred, nullptr, 2, a);
            break;
        }
}

// Makes both selections available as messages. The wrappers return nothing and leave the checks to
// the public functions they call.
void jinspector_views_methods(qorclass *c) {
    class_addmethod(c, qor::as_method(selectview_message), "selectview", ATOM_LONG, 0);
    class_addmethod(c, qor::as_method(selectcategory_message), "selectcategory", ATOM_SYM, 0);
}
