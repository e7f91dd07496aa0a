/*
** parameters/banks/param_banks_windata.cpp
** The bank window's table box ("param_banks_windata"): the client of its
** data view, one row per bank copy the window holds, the name column and
** eight slot columns. A slot is chosen from a menu of the hub's indexed
** parameters; every edit goes to the window as "bankschanged" with an
** edited copy, which the hub tests and applies.
*/
#include "parameters/banks/param_banks_window.h"
#include "parameters/record/param_object_record.h"

#include "core/classes/class_record.h"
#include "dataview/table/jdataview_internal.h"
#include "dataview/table/table_window.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/colors.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/patcherview.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/translation.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace qor::bankwin {
namespace {

// The colour attribute, and the font the cells are drawn in.
constexpr qlong kClassFlags = JBOX_COLOR | JBOX_FONTATTR;
// Given to each new box in windata_new; kClassFlags goes to jbox_initclass instead.
constexpr qlong kNewFlags = JBOX_DRAWFIRSTIN | JBOX_NODRAWBOX | JBOX_DRAWINLAST | JBOX_GROWBOTH;
constexpr qlong kLabel = 2, kMenu = 5;
// Upper limit on menu entries, the leading "--" included.
constexpr qlong kMenuItems = 512;

qorclass *g_class = nullptr;

symbol *sym(const char *text) { return gensym(text); }
// Row references are the param_bank pointers that windata_setrows hands to the data view, so the
// cast back is exact. They are borrowed from the window's rows and are good for as long as those
// banks live.
param_bank *bank_of(t_rowref row) { return static_cast<param_bank *>(row); }

// The slot a column shows, 0-7, or -1 for a column that is no slot.
int slot_of(symbol *column) {
    int n = 0;
    char rest = 0;
    // The extra %c catches trailing characters: "param3" converts one item and gives slot 2,
    // "param3x" converts two and gives -1, as do "param9" (out of range) and "bankname" (no
    // match).
    if (!column || std::sscanf(column->name, "param%d%c", &n, &rest) != 1 || n < 1 || n > 8)
        return -1;
    return n - 1;
}

void getcelltext(t_param_banks_windata *, symbol *column, t_rowref row, char *text, qlong size) {
    param_bank *b = bank_of(row);
    if (!text || size <= 0 || !b)
        return;
    // Symbols are interned by gensym, so comparing pointers compares names.
    if (column == sym("bankname")) {
        // An unnamed bank is shown by its position counted from one: index 0 reads "Bank 1".
        if (b->name && b->name->name[0])
            std::snprintf(text, size_t(size), "%s", b->name->name);
        else
            std::snprintf(text, size_t(size), str_tr("Bank %ld"), long(b->index + 1));
    } else if (int slot = slot_of(column); slot >= 0) {
        // A null or empty slot is shown as "-", the same mark setvalue stores for a cleared slot.
        symbol *s = b->params[slot];
        std::snprintf(text, size_t(size), "%s", s && s->name[0] ? s->name : "-");
    } else {
        std::snprintf(text, size_t(size), "INVALID");
    }
}

// Gives the cell's value as a single symbol atom. The caller's array must have room for one;
// otherwise argc and argv are left as they were.
void getcellvalue(t_param_banks_windata *, symbol *column, t_rowref row, qlong *argc, atom *argv) {
    param_bank *b = bank_of(row);
    if (!argc || !argv || *argc < 1 || !b)
        return;
    *argc = 1;
    if (column == sym("bankname")) {
        if (b->name && b->name->name[0]) {
            atom_setsym(argv, b->name);
        } else {
            // The index is used as it stands here, so the unnamed bank shown as "Bank 1" has the
            // value "0".
            char text[32];
            std::snprintf(text, sizeof text, "%ld", long(b->index));
            atom_setsym(argv, sym(text));
        }
    } else if (int slot = slot_of(column); slot >= 0) {
        atom_setsym(argv, b->params[slot] ? b->params[slot] : sym("-"));
    } else {
        atom_setsym(argv, sym("empty"));
    }
}

// "--", then the hub's indexed parameters in index order.
void getcellmenu(t_param_banks_windata *x, symbol *column, t_rowref, qlong *argc, atom *argv,
                 char **enabled, qlong *current) {
    // On entry argc is the room in argv, on return the number of items written. A column that is
    // no slot leaves it untouched.
    if (!argc || !argv || *argc < 1 || slot_of(column) < 0)
        return;
    // Room for 600 atoms is cut to 512: "--" and at most 511 parameters.
    const qlong capacity = std::min(*argc, kMenuItems);
    if (current)
        *current = -1;
    if (enabled)
        *enabled = nullptr;
    // Written before the hub is looked up, so a table without a window, hub or index still offers
    // the entry that clears a slot.
    atom_setsym(argv, sym("--"));
    *argc = 1;
    auto *window = reinterpret_cast<t_param_banks_window *>(x->owner);
    param_hub *hub = window && window->hub ? hub_record(window->hub) : nullptr;
    const param_hub_data *data = hub ? hub->cur : nullptr;
    if (!data || !data->indexed)
        return;
    // A missing or unnamed parameter still takes an entry, as "--", so that parameter i stays at
    // menu position i + 1.
    for (qlong i = 0; i < data->count && *argc < capacity; i++) {
        auto *r = reinterpret_cast<param_object *>(data->indexed[i]);
        symbol *name = r ? r->longname : nullptr;
        atom_setsym(argv + *argc, name && name->name[0] ? name : sym("--"));
        ++*argc;
    }
}

qlong getcelleditable(t_param_banks_windata *, symbol *, t_rowref) { return 1; }

void getcelltextcolor(t_param_banks_windata *, symbol *, t_rowref row, jrgba *color) {
    // For rows not marked as filler the colour passed in is left alone.
    if (color && bank_of(row) && bank_of(row)->filler)
        jcolor_getcolor(sym("inspector_disabled_text"), color, nullptr);
}

void *getrowobject(t_param_banks_windata *, t_rowref row) { return row; }

void rowcomponent(t_param_banks_windata *, symbol *column, t_rowref, qlong *comp, qlong *opts,
                  symbol **) {
    if (comp)
        *comp = column == sym("bankname") ? kLabel : kMenu;
    if (opts)
        *opts = 0;
}

// Turns an edit into a request: the row itself is not changed here, and the window receives an
// altered copy through "bankschanged". The result is null whether or not the edit was sent.
void *setvalue(t_param_banks_windata *x, symbol *column, t_rowref row, qlong argc, atom *argv) {
    param_bank *b = bank_of(row);
    // An edit arriving while a notification is still under way is dropped, which keeps a reaction
    // to "bankschanged" from starting another one.
    if (!b || x->busy)
        return nullptr;
    // The copy lives on the stack, so a receiver that needs it after object_notify returns must
    // take its own.
    param_bank copy = *b;
    // Anything but a symbol counts as no value, which clears the name or the slot below.
    symbol *value = argc > 0 && argv && atom_gettype(argv) == ATOM_SYM ? atom_getsym(argv) : nullptr;
    if (column == sym("bankname")) {
        // An empty name brings back the numbered "Bank" text in getcelltext.
        copy.name = value ? value : sym("");
    } else if (int slot = slot_of(column); slot >= 0) {
        // The menu's "--" is stored as "-"; an empty or missing value is treated the same way.
        copy.params[slot] = !value || !value->name[0] || value == sym("--") ? sym("-") : value;
    } else {
        return nullptr;
    }
    x->busy = 1;
    object_notify(x, sym("bankschanged"), &copy);
    x->busy = 0;
    return nullptr;
}

// Run when the selection changes in either direction, so that the toolbar can be drawn afresh.
// Without an owner or a view there is nothing to refresh.
void refresh_toolbar(t_param_banks_windata *x) {
    auto *window = reinterpret_cast<t_param_banks_window *>(x->owner);
    if (window && window->view)
        object_method(window->view, sym("invalidatetoolbar"));
}
void selectedrow(t_param_banks_windata *x, t_rowref) { refresh_toolbar(x); }
void unselected(t_param_banks_windata *x) { refresh_toolbar(x); }

void add_columns(t_param_banks_windata *x) {
    // Column 0 is the bank name; columns 1 to 8 are named "param1" to "param8", which slot_of maps
    // back to slots 0 to 7.
    for (int i = 0; i <= 8; i++) {
        char name[16], label[16];
        // The "bankname" format has no conversion, so the extra argument is ignored.
        std::snprintf(name, sizeof name, i ? "param%d" : "bankname", i);
        std::snprintf(label, sizeof label, "%d", i);
        t_jcolumn *c = jdataview_addcolumn(x->dv, sym(name), nullptr);
        if (!c)
            continue;
        jcolumn_setlabel(c, i ? sym(label) : gensym_tr("Name"));
        jcolumn_setwidth(c, 100);
        jcolumn_setsortable(c, 1);
        jcolumn_setdraggable(c, 0);
        // These three message names must match entries in the method table of windata_make_class,
        // where the handlers are bound.
        jcolumn_setcelltextcolormsg(c, sym("getcelltextcolor"));
        jcolumn_setrowcomponentmsg(c, sym("banks_rowcomponent"));
        jcolumn_setvaluemsg(c, sym("banks_setvalue"), nullptr, nullptr);
    }
}

void *windata_new(symbol *, qlong argc, atom *argv) {
    auto *x = table_viewer_alloc<t_param_banks_windata>(g_class, kNewFlags, argc, argv);
    if (!x)
        return nullptr;
    // Made after the box is allocated because it takes the row height from it. If no data view
    // results, the box is still returned, and windata_setrows and windata_free both test for that.
    x->dv = table_viewer_dataview(&x->b, x->rowheight);
    if (x->dv) {
        jdataview_setcanselectmultiple(x->dv, 1);
        jdataview_setshowcolumnheadercaptions(x->dv, 1);
        jrgba select = {x->selectcolor[0], x->selectcolor[1], x->selectcolor[2],
                        x->selectcolor[3]};
        // The default select colour has alpha 0, so the data view keeps its own selection colour
        // unless an opaque or partly opaque one was given.
        if (select.alpha > 0) {
            jdataview_setcustomselectcolor(x->dv, 1);
            jdataview_setselectcolor(x->dv, &select);
        }
        add_columns(x);
        // Makes the box a client of its data view, whose notifications arrive at "notify";
        // windata_free undoes this.
        object_attach_byptr_register(x, x->dv, sym("nobox"));
    }
    jbox_ready(&x->b);
    return x;
}

void windata_free(t_param_banks_windata *x) {
    if (x->dv) {
        // Detached before the data view is freed, so that its going away is not reported to a box
        // being torn down.
        object_detach_byptr(x, x->dv);
        object_free(x->dv);
    }
    x->dv = nullptr;
    jbox_free(&x->b);
}

void windata_make_class() {
    qorclass *c = class_new("param_banks_windata", as_method(windata_new), as_method(windata_free),
                            sizeof(t_param_banks_windata), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    jbox_initclass(c, kClassFlags);
    c->c_flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    using Methods = TableViewerMethods<t_param_banks_windata>;
    const struct {
        const char *name;
        method m;
    } methods[] = {
        {"notify", as_method(Methods::notify)},
        {"newpatcherview", as_method(Methods::newpatcherview)},
        {"freepatcherview", as_method(Methods::freepatcherview)},
        {"containersizechange", as_method(jdataview_containersizechange)},
        {"getcelltext", as_method(getcelltext)},
        {"getcellvalue", as_method(getcellvalue)},
        {"getcellmenu", as_method(getcellmenu)},
        {"getcelleditable", as_method(getcelleditable)},
        {"getcelltextcolor", as_method(getcelltextcolor)},
        {"getrowobject", as_method(getrowobject)},
        {"banks_rowcomponent", as_method(rowcomponent)},
        {"banks_setvalue", as_method(setvalue)},
        {"selectedrow", as_method(selectedrow)},
        {"unselected", as_method(unselected)},
    };
    for (const auto &m : methods)
        class_addmethod(c, m.m, m.name, ATOM_CANT, 0);
    // Both attributes below hold raw object pointers, which mean nothing in a saved file, so they
    // are kept out of the dictionary and closed to the user.
    const long hidden = ATTR_FLAG_USER_NOSET | ATTR_FLAG_NODICTIONARY;
    class_addattr(c, attr_offset_new(sym("owner"), sym("object"), hidden, nullptr, nullptr,
                                     offsetof(t_param_banks_windata, owner)));
    class_addattr(c, attr_offset_new(sym("dv"), sym("object"), hidden, nullptr, nullptr,
                                     offsetof(t_param_banks_windata, dv)));
    class_addattr(c, attr_offset_new(sym("rowheight"), sym("float64"), 0, nullptr, nullptr,
                                     offsetof(t_param_banks_windata, rowheight)));
    class_attr_addattr_parse(c, sym("rowheight"), sym("default"), sym("float64"), 0, "18");
    table_viewer_addcolour(c, "selectcolor", offsetof(t_param_banks_windata, selectcolor),
                           "0. 0. 0. 0.");
    table_viewer_addcolour(c, "brgba", offsetof(t_param_banks_windata, brgba), "1. 1. 1. 1.");
    table_viewer_addcolour(c, "frgba", offsetof(t_param_banks_windata, frgba),
                           "0.95 0.95 0.95 1.");
    class_attr_addattr_parse(c, sym("patching_rect"), sym("default"), sym("float64"), 0,
                             "0. 0. 200. 200.");
    class_register(sym("box"), c);
    // Set last, once the class is complete and registered; windata_new allocates from it.
    g_class = c;
}

} // namespace

void windata_initclass() {
    static std::once_flag once;
    std::call_once(once, windata_make_class);
}

// Shows the window's current banks in place of the old rows. An empty list empties the table,
// whereas a missing list returns before the clear and leaves the table as it is.
void windata_setrows(t_param_banks_windata *x, t_param_banks_window *window) {
    if (!x || !x->dv || !window || !window->rows)
        return;
    jdataview_clear(x->dv);
    std::vector<t_rowref> rows;
    // Just the pointers are handed over; the window keeps ownership. After replacing its banks it
    // has to call this again, or the table would refer to banks that are gone.
    for (auto &b : *window->rows)
        rows.push_back(b.get());
    if (!rows.empty())
        jdataview_addrows(x->dv, qlong(rows.size()), rows.data());
}

} // namespace qor::bankwin
