/*
** dataview/inspector/singleinspector.cpp
** The single inspector: a window patcher of its own with a tab bar, a
** line and an inspector box over one client; the tables of inspectors and
** of window rectangles by client; following the tab bar, the window and
** the client's font; saving and restoring the view state the client keeps
** under "inspectorstate".
*/
#include "dataview/inspector/singleinspector.h"

#include "dataview/inspector/inspector_window.h"
#include "dataview/inspector/jinspector_views.h"
#include "dataview/inspector/objectlist.h"
#include "patcherview/view/patcherview_object.h"
#include "styles/fontpanel/fontpanel.h"

#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/colors.h"
#include "qor/defer.h"
#include "qor/dictionary.h"
#include "qor/help.h"
#include "qor/jdataview.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/translation.h"

#include <array>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

namespace {

// Gives each client object one inspector window and keeps window, tab bar and client in step.
// singleinspector_new shows the listed inspector, or builds one: it attaches to the client, asks
// it for settings, makes patcher, box and tab bar, restores the saved view, shows the window and
// then lists it. After that single_notify drives the object: a new active tab changes the
// category, a client attribute refreshes the font panel, a moved view is laid out again. Closing
// stores the view state in the client and the rectangle in a table, where the next opening finds
// them.
symbol *sym(const char *text) { return gensym(text); }

// Null until make_class has finished; singleinspector_new gives up while it is.
qorclass *g_class = nullptr;
std::once_flag g_once;

// The open inspectors by client, and where each client's window was last.
std::unordered_map<object *, singleinspector *> &by_client() {
    // singleinspector_new adds the entry as one of its last steps, so a lookup made while the
    // window is being built finds nothing.
    static std::unordered_map<object *, singleinspector *> table;
    return table;
}
std::unordered_map<object *, std::array<double, 4>> &saved_rects() {
    // Entries stay after their inspector is freed: that is how first_rect opens the next window in
    // the same place.
    static std::unordered_map<object *, std::array<double, 4>> table;
    return table;
}
// A deferred call reaches only an inspector still alive.
std::unordered_set<singleinspector *> &alive() {
    // An inspector is in the set from its allocation until the first step of single_free. A
    // pointer must be looked up here before it is followed.
    static std::unordered_set<singleinspector *> set;
    return set;
}

bool answers(object *o, const char *message) { return o && object_getmethod(o, sym(message)); }

// Null when the client has no such method or leaves the result alone; callers treat null and the
// empty symbol alike.
symbol *ask_symbol(object *client, const char *message) {
    symbol *out = nullptr;
    if (answers(client, message))
        object_method(client, sym(message), &out);
    return out;
}

// Attaching needs a target registered in the name space. When the first try fails, the target is
// registered under a fresh unique name and the attachment is made again, so its notifications
// reach x.
void attach(object *x, object *target, const char *space) {
    if (!target)
        return;
    if (object_attach_byptr_register(x, target, sym(space)) != QERR_NONE) {
        object_register_unique(sym(space), symbol_unique(), target);
        object_attach_byptr_register(x, target, sym(space));
    }
}

void detach(singleinspector *x, object *target) {
    if (target)
        object_detach_byptr(x, target);
}

// Symbols are unique, so comparing pointers compares names. The attribute call allocates the atoms
// because av starts null, and they must be freed here on every path.
bool tab_has(object *tab, symbol *name) {
    qlong n = 0;
    atom *av = nullptr;
    bool found = false;
    if (tab && name && object_attr_getvalueof(tab, sym("tabs"), &n, &av) == QERR_NONE)
        for (qlong i = 0; i < n && !found; i++)
            found = atom_gettype(av + i) == ATOM_SYM && atom_getsym(av + i) == name;
    if (av)
        sysmem_freeptr(av);
    return found;
}

void send_int(object *o, qlong n) {
    atom a;
    atom_setlong(&a, n);
    typedmess(o, sym("int"), 1, &a);
}

void send_symbol(object *o, symbol *s) {
    atom a;
    atom_setsym(&a, s);
    typedmess(o, sym("symbol"), 1, &a);
}

// ---- categories and searching ----

void change_category(singleinspector *x, symbol *name) {
    // The order matters: the disclosure states are stored while the old category is still
    // selected, and restored only after the box has switched to the new one. Without a name
    // nothing changes and the old category stays.
    if (!x->box || !name)
        return;
    jinspector_updatedisclosurestates(x->box);
    x->category = name;
    jinspector_selectcategory(x->box, name);
    jinspector_restoredisclosurestates(x->box);
}

// A category the tab bar names is chosen there, so that it shows; one from
// the all tab's menu goes to the box alone.
void show_category(singleinspector *x, symbol *name) {
    // No name means the view of everything. The tab bar is told when there is one, so that it and
    // the box agree; the box is set directly only without a tab bar.
    if (!name || name == sym("")) {
        if (x->tab)
            send_int(x->tab, JINSPECTOR_VIEW_ALL);
        else if (x->box)
            jinspector_selectview(x->box, JINSPECTOR_VIEW_ALL);
        return;
    }
    // This path does not set x->category itself: the tab bar's change of "activetab" comes back
    // through single_notify, which calls change_category.
    if (x->tab && tab_has(x->tab, name))
        send_symbol(x->tab, name);
    else
        change_category(x, name);
}

void performsearch(singleinspector *x, symbol *text) {
    if (!x->box)
        return;
    // The filter has to be in place before the category is shown again, since showing it is what
    // applies the new text. Null becomes the empty symbol, so the filter is not null after this.
    x->box->filter = text ? text : sym("");
    show_category(x, x->category);
}

// ---- view state ----

dictionary *saved_state(object *client) {
    void *found = nullptr;
    if (!client || object_obex_lookup(client, sym("inspectorstate"), &found) != QERR_NONE || !found)
        return nullptr;
    auto *o = static_cast<object *>(found);
    // An object of another class stored under the same name counts as no state and is not cast.
    return object_classname(o) == sym("dictionary") ? reinterpret_cast<dictionary *>(o) : nullptr;
}

void put_searchbar(singleinspector *x, symbol *, short argc, atom *argv) {
    // This runs deferred, so x may be gone by now: the lookup in alive() must stay first in the
    // test, before x->view is read. The view may also be missing while the object lives.
    if (!alive().count(x) || !x->view || argc < 1 || atom_gettype(argv) != ATOM_SYM)
        return;
    patcherview_setsearchbartext(x->view, atom_getsym(argv)->name);
}

// Runs before the window is shown, with the box already made. A saved search text comes first,
// then a saved category, and with neither the view of everything is chosen.
void restore_state(singleinspector *x) {
    dictionary *state = saved_state(x->client);
    if (!state) {
        if (x->tab)
            send_int(x->tab, JINSPECTOR_VIEW_ALL);
        else if (x->box)
            jinspector_selectview(x->box, JINSPECTOR_VIEW_ALL);
        return;
    }
    symbol *category = nullptr;
    // save_state writes the empty symbol for "no category", so an empty value is read back as none
    // and leaves x->category alone.
    if (dictionary_getsym(state, sym("tabcategory"), &category) == QERR_NONE && category &&
        category != sym(""))
        x->category = category;
    else
        category = nullptr;
    symbol *text = nullptr;
    if (dictionary_getsym(state, sym("filtertext"), &text) == QERR_NONE && text && text->name[0]) {
        // The category read above is already in x->category, so this one call applies both the
        // text and the category.
        performsearch(x, text);
        atom a;
        atom_setsym(&a, text);
        // x->view is still null here, because take_view runs later, from show. Putting the text in
        // the search field therefore waits until the window exists.
        defer_low(x, reinterpret_cast<deferfn>(put_searchbar), nullptr, 1, &a);
        jinspector_restorecachestate(x->box, state);
    } else if (category) {
        show_category(x, category);
        jinspector_restorecachestate(x->box, state);
    } else {
        // Here the cached state goes in before the view is chosen, the other way round from the
        // two branches above.
        jinspector_restorecachestate(x->box, state);
        show_category(x, nullptr);
    }
}

void save_state(singleinspector *x) {
    if (!x->box || !x->client)
        return;
    dictionary *d = jinspector_getcachestate(x->box);
    if (!d)
        return;
    // Written even when there is no category, as the empty symbol that restore_state understands.
    // The dictionary belongs to the client once stored; only a failed store leaves it to be freed
    // here.
    dictionary_appendsym(d, sym("tabcategory"), x->category ? x->category : sym(""));
    // The extension frees the state it replaces.
    if (object_obex_store(x->client, sym("inspectorstate"), d) != QERR_NONE)
        object_free(d);
}

// ---- font ----

bool named(singleinspector *x, symbol *name) {
    // Unused slots are null and are skipped, so a null name matches nothing.
    for (symbol *s : x->fontattr)
        if (s && s == name)
            return true;
    return false;
}

bool tracks_font(singleinspector *x) { return x->fontattr[0] || x->fontattr[1] || x->fontattr[2]; }

// Carries the client's font to the font panel's record on this object. A null name means refresh
// without a particular change, as singleinspector_new does at the end; fontinfochanged goes the
// other way.
void update_font(singleinspector *x, symbol *changed) {
    if (!x->client || !tracks_font(x))
        return;
    const bool own = changed == sym("fontname") || changed == sym("fontsize") || changed == sym("fontface");
    // An attribute that is neither tracked nor one of the three standard font names ends here. A
    // standard but untracked one has its row redrawn and then goes on to the refresh below.
    if (changed && !named(x, changed)) {
        if (!own)
            return;
        // The client's own "fontname" row shows a value the font panel
        // does not follow: its cell is redrawn all the same.
        if (attreditor *row = x->box ? jinspector_editor(x->box, changed) : nullptr; row && row->shown)
            jdataview_redrawcell(x->box->dv, sym("value"), row);
    }
    symbol *name = nullptr;
    double size = 0;
    char face = 0;
    // The present values are read first so that parts the client has no attribute for survive.
    // With only a size attribute holding 14, name and face go back as they were and the size
    // becomes 14.
    fontpanel_clientwindow_getfontinfo(&x->ob, &name, &size, &face);
    if (x->fontattr[0])
        name = object_attr_getsym(x->client, x->fontattr[0]);
    if (x->fontattr[1])
        size = object_attr_getfloat(x->client, x->fontattr[1]);
    if (x->fontattr[2])
        face = char(object_attr_getlong(x->client, x->fontattr[2]));
    fontpanel_clientwindow_setfontinfo(&x->ob, name ? name : sym(""), face, size);
}

// Writes the font panel's choice into the client attributes that are tracked. An empty name or a
// size of 0 is taken as no value and skipped; the face has no such test, so 0 is written like any
// other face.
void *fontinfochanged(singleinspector *x) {
    if (!x->client || !tracks_font(x))
        return nullptr;
    symbol *name = nullptr;
    double size = 0;
    char face = 0;
    fontpanel_clientwindow_getfontinfo(&x->ob, &name, &size, &face);
    if (x->fontattr[0] && name && name != sym(""))
        object_attr_setsym(x->client, x->fontattr[0], name);
    if (x->fontattr[1] && size != 0)
        object_attr_setfloat(x->client, x->fontattr[1], size);
    if (x->fontattr[2])
        object_attr_setlong(x->client, x->fontattr[2], face);
    return nullptr;
}

// Answers with this object itself, both as the result and in the first atom when the caller gives
// room for one.
object *getfontview(singleinspector *x, qlong count, atom *atoms) {
    if (count > 0 && atoms)
        atom_setobj(atoms, &x->ob);
    return &x->ob;
}

// ---- layout and the window ----

// Where the window is while it shows: a closing window's view no longer
// knows its place on the screen.
void note_rect(singleinspector *x) {
    double r[4] = {0, 0, 0, 0};
    // Only a full rectangle with positive width and height replaces the last one, so a failed or
    // empty reading keeps the earlier good value.
    if (x->view && object_attr_getdouble_array(x->view, sym("rect"), 4, r) >= 4 && r[2] > 0 && r[3] > 0)
        std::memcpy(x->lastrect, r, sizeof r);
}

void layout(singleinspector *x) {
    if (!x->patcher)
        return;
    inspector_resized(x->patcher, x->box, nullptr, x->tab, x->line, x->tabheight);
    // Noted on each layout, so lastrect is current when the window closes and its view can no
    // longer be asked.
    note_rect(x);
}

void take_view(singleinspector *x) {
    object *view = jpatcher_get_firstview(x->patcher);
    // Showing the window again usually finds the same view; the comparison prevents a second
    // attachment to it. A different view replaces the old one, which is detached first.
    if (view != x->view) {
        detach(x, x->view);
        x->view = view;
        if (view)
            attach(&x->ob, view, "nobox");
    }
    if (view)
        object_attr_setobj(view, sym("owner"), &x->ob);
}

void keep_rect(singleinspector *x) {
    if (!x->client)
        return;
    // Uses the noted rectangle, not the view. The table is keyed by client, so callers must come
    // here before they clear x->client.
    const double *r = x->lastrect;
    if (r[2] > 0 && r[3] > 0)
        saved_rects()[x->client] = {r[0], r[1], r[2], r[3]};
}

// A kept rectangle wins and is used unchanged; otherwise the client is asked and each 0 field gets
// its default. An answer of x 0, y 50, width 0, height 600 opens at 100, 50 with size 300 by 600,
// so a client cannot ask for x 0 this way.
qrect first_rect(object *client) {
    if (auto it = saved_rects().find(client); it != saved_rects().end())
        return {it->second[0], it->second[1], it->second[2], it->second[3]};
    qrect r = {0, 0, 0, 0};
    if (answers(client, "inspector_rect"))
        object_method(client, sym("inspector_rect"), &r);
    if (r.width == 0)
        r.width = 300;
    if (r.height == 0)
        r.height = 400;
    if (r.x == 0)
        r.x = 100;
    if (r.y == 0)
        r.y = 100;
    return r;
}

// Cuts the ties to the window's parts and clears the pointers without freeing anything. A caller
// that still has to free the patcher must copy its pointer beforehand.
void forget_window(singleinspector *x) {
    // The view outlives this object while its patcher frees: it must not
    // call back.
    if (x->view && object_attr_getobj(x->view, sym("owner")) == &x->ob)
        object_attr_setobj(x->view, sym("owner"), nullptr);
    detach(x, x->patcher);
    detach(x, x->tab);
    detach(x, x->view);
    if (x->box) {
        detach(x, &x->box->b.b_ob);
        x->box->owner = nullptr;
        x->box->controller = nullptr;
    }
    x->patcher = x->view = x->tab = x->line = nullptr;
    x->box = nullptr;
}

// ---- the class ----

void *single_new(object *client) { return singleinspector_new(client); }

// Leaves the shared tables first, then the client, then the window. The patcher is freed only
// after forget_window has detached from it, so its end does not come back through single_notify as
// a second free of x.
void single_free(singleinspector *x) {
    alive().erase(x);
    if (x->client) {
        // The entry goes only if it names this object, so another inspector listed for the same
        // client stays listed.
        if (auto it = by_client().find(x->client); it != by_client().end() && it->second == x)
            by_client().erase(it);
        object_detach_byptr(x, x->client);
        object_detach_byptr(x->client, x);
    }
    // Copied because forget_window clears x->patcher. It is null when the patcher itself is being
    // freed, and then nothing is freed twice.
    object *patcher = x->patcher;
    forget_window(x);
    if (patcher)
        object_free(patcher);
    if (x->inspectees)
        object_free(x->inspectees);
    x->inspectees = nullptr;
    object_unregister(x);
}

void single_notify(singleinspector *x, symbol *, symbol *msg, void *sender, void *data) {
    auto *from = static_cast<object *>(sender);
    if (!from)
        return;
    if (msg == sym("free")) {
        // A part that goes on its own only loses its pointer; the tests for null elsewhere let the
        // inspector carry on without it.
        if (x->box && from == &x->box->b.b_ob) {
            x->box = nullptr;
        } else if (from == x->tab) {
            x->tab = nullptr;
        } else if (from == x->view) {
            x->view = nullptr;
        } else if (from == x->patcher) {
            // The window is closing. The rectangle is kept while the client is known, and
            // forget_window clears x->patcher so that single_free does not free a patcher already
            // on its way out. x is gone after object_free.
            keep_rect(x);
            forget_window(x);
            object_free(x);
        } else if (from == x->client) {
            // The client is going. Clearing x->client makes single_free skip its own client steps,
            // which are done here, while x->patcher stays set so that single_free closes the
            // window.
            keep_rect(x);
            object_detach_byptr(x, x->client);
            object_detach_byptr(x->client, x);
            by_client().erase(x->client);
            x->client = nullptr;
            object_free(x);
        }
        return;
    }
    // Only for these two messages is data read as an attribute object and asked for its name; for
    // others name stays null.
    symbol *name = data && (msg == sym("attr_modified") || msg == sym("attr_deleted"))
                       ? static_cast<symbol *>(object_method(static_cast<object *>(data), sym("getname")))
                       : nullptr;
    if (msg == sym("attr_deleted") && from == x->client && x->box && name) {
        // The row lets go of the attribute before the client frees it.
        atom a;
        atom_setsym(&a, name);
        typedmess(&x->box->b.b_ob, sym("attr_deleted"), 1, &a);
        return;
    }
    if (msg == sym("attr_modified")) {
        if (from == x->tab && name == sym("activetab")) {
            change_category(x, object_attr_getsym(x->tab, sym("activetabname")));
        } else if (from == x->client) {
            update_font(x, name);
        } else if (from == x->view && name == sym("rect")) {
            // The view's rectangle changed by moving or resizing: the parts are fitted again and
            // the new place is noted.
            layout(x);
        }
        return;
    }
    // Several commands depend on the selected row, so a new selection asks the view to update its
    // commands.
    if (msg == sym("selectedrow") && x->box && from == &x->box->b.b_ob && x->view)
        object_method(x->view, sym("commandupdate"));
}

void single_invis(singleinspector *x) {
    // Both steps read the live window, so they must run while view and box are still set.
    note_rect(x);
    save_state(x);
}

// The toolbar's search field hands its text over as it is, not as a symbol.
void single_performsearch(singleinspector *x, const char *text) { performsearch(x, gensym(text ? text : "")); }

void *single_getcommontabname(singleinspector *x, symbol **out) {
    if (out)
        *out = x->commonname ? x->commonname : gensym_tr("Color");
    return nullptr;
}

// The client's filter takes objects the styles and files folders know;
// the box asks for a row filter.
qlong client_filter(jinspector *box, attreditor *row) {
    // The box hands over only itself, so the inspector is found through its controller. The class
    // name is checked before the cast; any other controller gets the colour filter.
    auto *x = box && box->controller && object_classname(box->controller) == sym("singleinspector")
                  ? reinterpret_cast<singleinspector *>(box->controller)
                  : nullptr;
    if (!x || !x->clientfilter || !row)
        return jinspector_filter_color(box, row);
    auto fn = reinterpret_cast<singleinspector_clientfilter>(x->clientfilter);
    return fn(objectlist_getfirst(row->list), row->attr);
}

void *single_getcommontabfiltermethod(singleinspector *x) {
    // The box calls filters with a box and a row, the client's filter takes an object and an
    // attribute. So the adapter client_filter is returned, not the client's own function.
    jinspector_filter f = x->clientfilter ? client_filter : jinspector_filter_color;
    return reinterpret_cast<void *>(f);
}

void *single_updatelookandfeel(singleinspector *x) {
    if (x->tab)
        object_attr_setsym(x->tab, sym("fontname"), gensym(systemfontname()));
    return nullptr;
}

// Turns a tab index into a view name. With three tabs, index 1 gives the second tab's name, 3 or
// more gives the common tab's name, and a negative index or a missing tab bar leaves the empty
// symbol.
void *single_viewnameforindex(singleinspector *x, qlong index, symbol **out) {
    if (!out)
        return nullptr;
    *out = sym("");
    if (!x->tab)
        return nullptr;
    qlong n = 0;
    atom *av = nullptr;
    object_attr_getvalueof(x->tab, sym("tabs"), &n, &av);
    if (index >= 0 && index < n && atom_gettype(av + index) == ATOM_SYM)
        *out = atom_getsym(av + index);
    else if (index >= n)
        single_getcommontabname(x, out);
    if (av)
        sysmem_freeptr(av);
    return nullptr;
}

// Runs once. If class_new fails, g_class stays null for good, since call_once does not repeat a
// call that returned, and no inspector can be made.
void make_class() {
    qorclass *c = class_new("singleinspector", reinterpret_cast<method>(single_new),
                            reinterpret_cast<method>(single_free), sizeof(singleinspector), nullptr,
                            ATOM_OBJ, 0);
    if (!c)
        return;
    // Tells the class where its obex pointer lies in the struct; this must agree with the field's
    // real place.
    class_obexoffset_set(c, offsetof(singleinspector, obex));
    const struct {
        const char *name;
        method m;
    } methods[] = {
        {"notify", qor::as_method(single_notify)},
        {"patcherview_invis", qor::as_method(single_invis)},
        {"getcommontabname", qor::as_method(single_getcommontabname)},
        {"getcommontabfiltermethod", qor::as_method(single_getcommontabfiltermethod)},
        {"updatelookandfeel", qor::as_method(single_updatelookandfeel)},
        {"viewnameforindex", qor::as_method(single_viewnameforindex)},
        {"fontinfochanged", qor::as_method(fontinfochanged)},
        {"getfontview", qor::as_method(getfontview)},
    };
    // ATOM_CANT marks methods called from C with plain pointers, without type checking, so each
    // signature must match what its callers pass.
    for (const auto &m : methods)
        class_addmethod(c, m.m, m.name, ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(single_performsearch), "performsearch", ATOM_CANT, 0);
    class_addattr(c, attr_offset_new(sym("inspectee"), sym("object"), ATTR_FLAG_USER_NOSET, nullptr,
                                     nullptr, qlong(offsetof(singleinspector, client))));
    class_addattr(c, attr_offset_new(sym("inspector_patcher"), sym("object"),
                                     ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET, nullptr, nullptr,
                                     qlong(offsetof(singleinspector, patcher))));
    class_addattr(c, attr_offset_new(sym("canshowattrs"), sym("char"), 0, nullptr, nullptr,
                                     qlong(offsetof(singleinspector, canshowattrs))));
    fontpanel_clientwindow_initclass(c);
    singleinspector_commands(c);
    class_register(sym("nobox"), c);
    g_class = c;
}

// What the client says of the window, asked before the boxes are made:
// the tab bar names the common tab as the box will.
void ask_client(singleinspector *x) {
    object *client = x->client;
    // An empty name is stored as null, which makes single_getcommontabname fall back to its
    // translated default.
    x->commonname = ask_symbol(client, "inspector_getcommontabname");
    if (x->commonname == sym(""))
        x->commonname = nullptr;
    method filter = nullptr;
    if (answers(client, "inspector_getcommontabfiltermethod"))
        object_method(client, sym("inspector_getcommontabfiltermethod"), &filter);
    x->clientfilter = filter;
    // Preset to null so that a client may fill in only some of the three. Empty symbols also
    // become null, the one mark for "no attribute" that tracks_font and named test.
    symbol *font[3] = {nullptr, nullptr, nullptr};
    if (answers(client, "inspector_fontattr"))
        object_method(client, sym("inspector_fontattr"), &font[0], &font[1], &font[2]);
    for (int i = 0; i < 3; i++)
        x->fontattr[i] = font[i] && font[i] != sym("") ? font[i] : nullptr;
}

void make_window(singleinspector *x) {
    object *client = x->client;
    const qrect rect = first_rect(client);
    symbol *toolbar = ask_symbol(client, "inspector_toolbarid");
    if (!toolbar || toolbar == sym(""))
        toolbar = sym("\"\"");
    x->patcher = inspector_makepatcher(&x->ob, &rect, toolbar);
    if (!x->patcher)
        return;
    atom a;
    atom_setobj(&a, client);
    x->box = inspector_makethemedinspector(&x->ob, x->patcher, 1, &a, x->tabheight, 0, 0);
    if (x->box) {
        object *b = &x->box->b.b_ob;
        object_attr_setlong(b, sym("objtype"), 0);
        object_attr_setlong(b, sym("top_inset"), 0);
        object_attr_setlong(b, sym("bottom_inset"), 0);
        // The client adjusts the box after the values above are set, so its changes to them last;
        // a clue class it names is applied after this.
        if (answers(client, "inspector_editor"))
            object_method(client, sym("inspector_editor"), b);
        if (symbol *clue = ask_symbol(client, "inspector_clueclass"); clue && clue != sym("")) {
            object_attr_setsym(b, sym("clueclass"), clue);
            object_attr_setlong(b, sym("cluelookupattr"), 1);
        }
    }
    // Made after the box, which it takes as an argument; it also fills in x->line.
    x->tab = inspector_maketab(&x->ob, x->patcher, x->box, &x->line, nullptr, x->tabheight);
    if (x->box)
        x->box->owner = &x->ob;
    if (x->tab)
        attach(&x->ob, x->tab, "box");
    if (symbol *title = ask_symbol(client, "inspector_title"); title && title != sym(""))
        object_attr_setsym(x->patcher, sym("title"), title);
}

void show(singleinspector *x) {
    if (!x->patcher)
        return;
    // The patcher is made visible before take_view asks it for its first view, and layout then
    // needs that view to note the rectangle.
    object_method(x->patcher, sym("vis"));
    take_view(x);
    layout(x);
}

} // namespace

void singleinspector_initclass(void) { std::call_once(g_once, make_class); }

singleinspector *singleinspector_find(object *client) {
    auto it = by_client().find(client);
    return it == by_client().end() ? nullptr : it->second;
}

qlong singleinspector_savedrect(object *client, double rect[4]) {
    auto it = saved_rects().find(client);
    if (it == saved_rects().end() || !rect)
        return 0;
    for (int i = 0; i < 4; i++)
        rect[i] = it->second[size_t(i)];
    return 1;
}

singleinspector *singleinspector_new(object *client) {
    if (!client)
        return nullptr;
    jinspector_initclass();
    singleinspector_initclass();
    if (!g_class)
        return nullptr;
    // A client that already has an inspector gets its window shown again, and no second object is
    // made.
    if (singleinspector *x = singleinspector_find(client)) {
        show(x);
        return x;
    }
    auto *x = static_cast<singleinspector *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    // Must come before restore_state, which may defer a call that checks this set.
    alive().insert(x);
    x->tabheight = 30;
    x->canshowattrs = 0;
    x->client = client;
    // The two attach to each other: x hears of the client's changes and its end, and the client
    // can hear from x. Both directions are undone when either goes.
    attach(&x->ob, client, "nobox");
    object_register_unique(sym("nobox"), symbol_unique(), x);
    object_attach_byptr(client, x);
    // The order of these steps is fixed: the answers are needed to build the tab bar, the state
    // needs the box, and restoring before showing lets the window open on the right category.
    ask_client(x);
    make_window(x);
    if (x->box)
        restore_state(x);
    show(x);
    update_font(x, nullptr);
    by_client()[client] = x;
    // A list of just this client, freed in single_free.
    x->inspectees = objectlist_new(1, &client);
    return x;
}
