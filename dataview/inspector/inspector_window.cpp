/*
** dataview/inspector/inspector_window.cpp
** The inspector's own window: its generated patcher, the inspector box,
** the tab bar and the line under it, laid out to fill the window; and the
** view state kept with the one inspected object. The boxes are made from
** dictionaries built value by value, never from formatted text, so that
** a title, a toolbar id or a tab name with blanks, quotes or "@" stays one
** value. A saved view state comes back from documents: each key is
** checked before it is used.
*/
#include "dataview/inspector/inspector_window.h"
#include "dataview/inspector/jinspector_views.h"

#include "dataview/table/jdataview_internal.h"
#include "dataview/table/table_window.h"
#include "patcher/patchers/generated_patcher.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/boxtext.h"
#include "qor/colors.h"
#include "qor/dictionary.h"
#include "qor/help.h"
#include "qor/jbox.h"
#include "qor/symobject.h"
#include "qor/jdataview.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/post.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/translation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Builds the window in steps: the patcher, then the inspector box, then the tab box that takes the
// inspector box as its callback argument. inspector_resized lays the same boxes out again from the
// view's current size. The second half turns the data view's state into a dictionary and applies
// such a dictionary again. Both directions share x->disclosure, which holds the open flags of the
// sections under each view name. Values from a saved state pass through number_in, symbol_in or
// dictionary_in, so a malformed entry is skipped and the rest still applies.
constexpr double kHeaderHeight = 24;
constexpr double kLineHeight = 2;

symbol *sym(const char *text) { return gensym(text); }

void put_doubles(dictionary *d, const char *key, std::initializer_list<double> values) {
    std::vector<atom> a(values.size());
    size_t i = 0;
    for (double v : values)
        atom_setfloat(&a[i++], v);
    dictionary_appendatoms(d, sym(key), qlong(a.size()), a.data());
}

void put_rgba(dictionary *d, const char *key, const jrgba *c) {
    // A null colour becomes opaque black.
    const jrgba none = {0, 0, 0, 1};
    const jrgba &v = c ? *c : none;
    put_doubles(d, key, {v.red, v.green, v.blue, v.alpha});
}

// The owner hears the box's "free" whatever namespace holds it.
void attach(object *owner, object *target, const char *space) {
    if (!owner || !target)
        return;
    // The first try works when the target is already registered in that namespace. Otherwise it is
    // registered under a unique name, which cannot clash with another entry, and the attachment is
    // tried again.
    if (object_attach_byptr_register(owner, target, sym(space)) != QERR_NONE) {
        object_register_unique(sym(space), symbol_unique(), target);
        object_attach_byptr_register(owner, target, sym(space));
    }
}

qrect patcher_rect(object *patcher) {
    qrect r{};
    // The default rectangle stands in when the call fails or either side is zero or negative, so
    // that the boxes are not laid out in an empty area.
    if (jpatcher_get_rect(patcher, &r) != QERR_NONE || r.width <= 0 || r.height <= 0)
        jpatcher_get_defrect(patcher, &r);
    return r;
}

void window_message(object *patcher, const char *what) {
    atom a;
    atom_setsym(&a, sym(what));
    object_method_typed(patcher, sym("window"), 1, &a, nullptr);
}

object *new_box(object *patcher, dictionary *inner) { return qor::table_window_newbox(patcher, inner); }

// The tabs are the attribute views 0 to 3: Basic, the owner's common tab,
// Recent and All.
std::vector<symbol *> view_names(jinspector *box, object *owner) {
    std::vector<symbol *> names;
    for (qlong i = 0; i < 4; i++)
        names.push_back(jinspector_viewname(box, i));
    // Without a box, the common tab is named by the owner as the box would.
    symbol *common = nullptr;
    // zgetfn makes sure the owner has the method before it is called. A null or empty answer
    // leaves the name that jinspector_viewname gave.
    if (!box && owner && zgetfn(owner, sym("getcommontabname")))
        object_method(owner, sym("getcommontabname"), &common);
    if (common && common != sym(""))
        names[1] = common;
    return names;
}

// The tab box calls back with the offset as a double (the form external
// tab classes are given); the views take whole pixels.
void category_menu_call(void *box, object *tab, symbol *name, double offset) {
    jinspector_tabdrag(box, tab, name, qlong(offset));
}

method category_menu() { return reinterpret_cast<method>(category_menu_call); }

// ---- reading a saved view state: every value checked ----

bool number_in(dictionary *d, symbol *key, double *out) {
    qlong n = 0;
    atom *av = nullptr;
    if (!d || dictionary_entryisdictionary(d, key) || dictionary_getatoms(d, key, &n, &av) != QERR_NONE ||
        n < 1 || !av)
        return false;
    if (atom_gettype(av) != ATOM_LONG && atom_gettype(av) != ATOM_FLOAT)
        return false;
    const double v = atom_getfloat(av);
    // Infinities and NaN are refused because callers convert the number to an integer or use it as
    // a scroll position, and neither has a defined result for them.
    if (!std::isfinite(v))
        return false;
    *out = v;
    return true;
}

bool symbol_in(dictionary *d, symbol *key, symbol **out) {
    qlong n = 0;
    atom *av = nullptr;
    if (!d || dictionary_entryisdictionary(d, key) || dictionary_getatoms(d, key, &n, &av) != QERR_NONE ||
        n < 1 || !av || atom_gettype(av) != ATOM_SYM || !atom_getsym(av))
        return false;
    *out = atom_getsym(av);
    return true;
}

// Accepts a null d, so lookups can be chained without a test between them. The result still
// belongs to d; the callers here never free it.
dictionary *dictionary_in(dictionary *d, symbol *key) {
    object *o = nullptr;
    if (!d || !dictionary_entryisdictionary(d, key) || dictionary_getdictionary(d, key, &o) != QERR_NONE)
        return nullptr;
    return reinterpret_cast<dictionary *>(o);
}

// Limits the value before the conversion, which is undefined for a double outside the integer's
// range: 2.5e12 becomes 1000000000. Fractions are cut toward zero, so 7.9 becomes 7.
qlong clamp_long(double v) {
    if (v > 1e9)
        return qlong(1e9);
    if (v < -1e9)
        return qlong(-1e9);
    return qlong(v);
}

// Calls fn once for each non-null key, in stored order or, with backwards, from the last: three
// keys are visited as 2, 1, 0. A return inside fn ends the work for that key only. The key array
// is freed after the loop, so fn must not keep a pointer into it.
template <class Fn> void each_key(dictionary *d, bool backwards, Fn fn) {
    qlong count = 0;
    symbol **keys = nullptr;
    if (!d || dictionary_getkeys_ordered(d, &count, &keys) != QERR_NONE)
        return;
    for (qlong i = 0; i < count; i++) {
        symbol *key = keys[backwards ? count - 1 - i : i];
        if (key)
            fn(key);
    }
    dictionary_freekeys(d, count, keys);
}

// Disclosure states as they were saved, keeping only well-formed entries.
dictionary *checked_disclosure(dictionary *saved) {
    // Builds a new dictionary that the caller owns, with view names outside, section names inside
    // and 0 or 1 as values. For example, "Basic" holding "Color" 2 and "Font" "x", beside "All"
    // holding 5, comes out as "Basic" holding just "Color" 1: the symbol and the view without a
    // dictionary are dropped.
    dictionary *out = dictionary_new();
    if (!out)
        return nullptr;
    each_key(saved, false, [&](symbol *view) {
        dictionary *sections = dictionary_in(saved, view);
        if (!sections)
            return;
        dictionary *kept = dictionary_new();
        if (!kept)
            return;
        each_key(sections, false, [&](symbol *section) {
            double open = 0;
            if (number_in(sections, section, &open))
                dictionary_appendlong(kept, section, open != 0 ? 1 : 0);
        });
        // kept is handed over to out here and so is not freed in this function.
        dictionary_appenddictionary(out, view, &kept->d_ob);
    });
    return out;
}

// The condition for both saving and restoring a view state: exactly one inspected object and a
// data view to read from or write to.
bool one_inspectee(jinspector *x) { return x && x->dv && x->inspectees && x->inspectees->count == 1; }

t_jcolumn *sort_column(t_jdataview *dv) {
    // An id of 0 or less means that no column is sorted. The pending column may be null as well,
    // and then no sort is saved.
    if (qlong id = jdataview_getsortcolumn(dv); id > 0)
        if (t_jcolumn *c = jdataview_id2column(dv, id))
            return c;
    // A sort asked for before any table showed the box.
    return dv->pendingsortcolumn;
}

// Prefers the width that the first component shows; the column's own width serves when no
// component exists.
qlong shown_width(t_jdataview *dv, t_jcolumn *c) {
    if (qor::DataViewTarget *first = qor::jdataview_firstcomponent(dv))
        return first->shownWidth(c);
    return jcolumn_getwidth(c);
}

} // namespace

object *inspector_makepatcher(object *owner, const qrect *rect, symbol *toolbarid) {
    dictionary *settings = dictionary_new();
    if (!settings)
        return nullptr;
    const qrect r = rect ? *rect : qrect{0, 0, 0, 0};
    // The toolbar id is the caller's name plus a suffix: "abc" gives "abc inspector", and a null
    // symbol gives " inspector" with its leading blank.
    const std::string id = std::string(toolbarid ? toolbarid->name : "") + " inspector";
    put_doubles(settings, "defrect", {r.x, r.y, r.width, r.height});
    dictionary_appendsym(settings, sym("title"), gensym_tr("inspector"));
    dictionary_appendlong(settings, sym("presentation"), 0);
    dictionary_appendlong(settings, sym("noedit"), 1);
    dictionary_appendsym(settings, sym("toolbarid"), gensym(id.c_str()));
    // This must match the varname that inspector_makeinspector gives the box, or the patcher names
    // a focus box that is not there.
    dictionary_appendsym(settings, sym("defaultfocusbox"), sym("insp"));
    object *p = qor::generated_patcher_new(settings);
    if (!p)
        return nullptr;
    jcolor_linkcolor(p, sym("inspector_background"), sym("locked_bgcolor"));
    object_attr_setchar(p, sym("locked"), 1);
    // With both scroll bars off, a box reaching past the window could not be scrolled to;
    // inspector_resized keeps the boxes within the width and fits the inspector to the height
    // left.
    object_attr_setchar(p, sym("enablehscroll"), 0);
    object_attr_setchar(p, sym("enablevscroll"), 0);
    window_message(p, "nomenu");
    window_message(p, "exec");
    attach(owner, p, "nobox");
    return p;
}

jinspector *inspector_makeinspector(object *owner, object *patcher, qlong count, atom *inspectees,
                                    const jrgba *first, const jrgba *second, qlong tabheight,
                                    qlong boxtarget, qlong extraoffset, qlong attrvisible,
                                    qlong belowtab) {
    if (!patcher) {
        object_error(owner, "could not make inspector");
        return nullptr;
    }
    qrect r = patcher_rect(patcher);
    // The patcher's rectangle places the window, while the box needs coordinates inside the
    // patcher, so only the size is kept.
    r.x = r.y = 0;
    // Leaves one tab height free with belowtab and two when extraoffset is set as well;
    // extraoffset alone moves nothing. With tabheight 24 and a patcher 300 high, belowtab alone
    // puts the box at y 24 with height 276, and both put it at y 48 with height 252.
    const double down = double(tabheight) * ((belowtab ? 1 : 0) + (belowtab && extraoffset ? 1 : 0));
    r.y += down;
    r.height -= down;
    dictionary *d = dictionary_new();
    if (!d) {
        object_error(owner, "could not make inspector");
        return nullptr;
    }
    dictionary_appendsym(d, sym("qorclass"), sym("inspector"));
    put_doubles(d, "patching_rect", {r.x, r.y, r.width, r.height});
    dictionary_appendlong(d, sym("autosize"), 1);
    dictionary_appendsym(d, sym("fontname"), gensym(systemfontname()));
    dictionary_appendfloat(d, sym("fontsize"), 14.);
    dictionary_appendfloat(d, sym("rowheight"), 24.);
    // first goes to frgba and second to brgba. inspector_makethemedinspector links its colours in
    // the same pairing, so the two places must change together.
    put_rgba(d, "frgba", first);
    put_rgba(d, "brgba", second);
    dictionary_appendlong(d, sym("boxtarget"), boxtarget ? 1 : 0);
    dictionary_appendlong(d, sym("attrvisible"), attrvisible ? 1 : 0);
    // The inspectees belong to their patchers: the dictionary only refers
    // to them.
    if (count > 0 && inspectees)
        dictionary_appendatoms_flags(d, sym("inspectees"), count, inspectees, DICTIONARY_ENTRY_REFERENCE);
    object *box = new_box(patcher, d);
    if (!box || object_classname(box) != sym("inspector")) {
        // What the patcher made instead (a placeholder) is not left in
        // the window.
        if (box)
            object_free(box);
        object_error(owner, "could not make inspector");
        return nullptr;
    }
    // The cast to jinspector is valid only because the class name was tested just before; a box of
    // another class has a different layout.
    auto *x = reinterpret_cast<jinspector *>(box);
    if (owner)
        object_attach_byptr(owner, box);
    // A null owner is allowed: the box is then attached to nothing and has no controller.
    x->controller = owner;
    object_attr_setsym(box, sym("varname"), sym("insp"));
    return x;
}

jinspector *inspector_makethemedinspector(object *owner, object *patcher, qlong count,
                                          atom *inspectees, qlong tabheight, qlong boxtarget,
                                          qlong attrvisible) {
    // Both start at zero, so a lookup that writes nothing still leaves defined numbers to pass on.
    jrgba first{}, second{};
    jcolor_getcolor(sym("inspector_background"), &first, nullptr);
    jcolor_getcolor(sym("refbar_stripe2"), &second, nullptr);
    // The last arguments mean no extra offset and placement below the tab, so the box starts
    // exactly one tab height down.
    jinspector *box = inspector_makeinspector(owner, patcher, count, inspectees, &first, &second,
                                              tabheight, boxtarget, 0, attrvisible, 1);
    if (box) {
        // The numbers above only colour the box at creation; these links then tie the two
        // attributes to the named colours they were read from.
        jcolor_linkcolor(&box->b.b_ob, sym("inspector_background"), sym("frgba"));
        jcolor_linkcolor(&box->b.b_ob, sym("refbar_stripe2"), sym("brgba"));
    }
    return box;
}

object *inspector_maketab(object *owner, object *patcher, jinspector *box, object **line,
                          const char *extra, qlong tabheight) {
    // Cleared before any early return, so the caller never reads a stale pointer. The line is made
    // before the tab, so *line can be set even when the function returns null.
    if (line)
        *line = nullptr;
    if (!patcher)
        return nullptr;
    const double width = patcher_rect(patcher).width;
    const double h = double(tabheight);
    if (line) {
        dictionary *d = dictionary_new();
        if (d) {
            dictionary_appendsym(d, sym("qorclass"), sym("live.line"));
            // The line starts one unit above the tab's lower edge and is 2 high: with tabheight 24
            // it covers 23 to 25, half over the tab and half over the box below.
            put_doubles(d, "patching_rect", {0, h - 1, width, kLineHeight});
            *line = new_box(patcher, d);
            if (*line)
                jcolor_linkcolor(*line, sym("toolbar_disabled_active"), sym("linecolor"));
        }
    }
    dictionary *d = dictionary_new();
    if (!d)
        return nullptr;
    std::vector<atom> tabs;
    for (symbol *name : view_names(box, owner)) {
        atom a;
        atom_setsym(&a, name);
        tabs.push_back(a);
    }
    dictionary_appendsym(d, sym("qorclass"), sym("tab"));
    put_doubles(d, "patching_rect", {0, 0, width, h});
    dictionary_appendfloat(d, sym("fontsize"), 11.6);
    dictionary_appendsym(d, sym("fontname"), gensym(systemfontname()));
    dictionary_appendsym(d, sym("fontface"), sym("bold"));
    dictionary_appendatoms(d, sym("tabs"), qlong(tabs.size()), tabs.data());
    dictionary_appendlong(d, sym("mode"), 1);
    dictionary_appendlong(d, sym("valign"), 1);
    dictionary_appendlong(d, sym("segmented"), 1);
    dictionary_appendlong(d, sym("colorselectedtext"), 1);
    dictionary_appendsym(d, sym("annotation_name"), gensym_tr("View Selector"));
    dictionary_appendsym(d, sym("annotation"),
                         gensym_tr("Use this tab to filter the attributes you are viewing"));
    // The extra text is parsed as a dictionary and copied in after the built-in entries are set.
    // Text that does not parse leaves the tab with those entries alone. The parsed dictionary is
    // only a source for the copy and is freed here.
    if (extra && *extra) {
        if (dictionary *more = dictionary_fromtext(extra)) {
            dictionary_copy_to_existing(more, d);
            object_free(more);
        }
    }
    object *tab = new_box(patcher, d);
    if (!tab)
        return nullptr;
    jcolor_linkcolor(tab, sym("toolbar_enabled_off"), sym("tabcolor"));
    jcolor_linkcolor(tab, sym("inspector_tab"), sym("htabcolor"));
    // Without a box there is no inspector to hand to jinspector_tabdrag, so the callback is left
    // unset.
    if (method menu = category_menu(); box && menu)
        object_method(tab, sym("setdragcallback"), menu, box);
    return tab;
}

void inspector_resized(object *patcher, jinspector *box, object *header, object *tab, object *line,
                       qlong tabheight) {
    if (!patcher)
        return;
    double W = 0, H = 0;
    double r[4] = {0, 0, 0, 0};
    object *view = jpatcher_get_firstview(patcher);
    // The view's rect is x, y, width, height, so entries 2 and 3 are its size. The patcher's own
    // rectangle is used only when there is no view or it does not give all four numbers.
    if (view && object_attr_getdouble_array(view, sym("rect"), 4, r) >= 4) {
        W = r[2];
        H = r[3];
    } else {
        const qrect pr = patcher_rect(patcher);
        W = pr.width;
        H = pr.height;
    }
    const double h = double(tabheight);
    // top is the height taken by the header, 0 without one. In a window 400 high with tabheight 24
    // and a header, the header covers 0 to 24, the tab 24 to 48, and the inspector starts at 48
    // with height 352.
    double top = 0;
    if (header) {
        const qrect at = {0, 0, W, h};
        jbox_set_patching_rect(header, &at);
        top = h;
    }
    if (tab) {
        const qrect at = {0, top, W, h};
        jbox_set_patching_rect(tab, &at);
    }
    if (line) {
        // The line's place depends on the tab height alone, so with a header it lies along the
        // header's lower edge instead of the tab's.
        const qrect at = {0, h - 1, W, kLineHeight};
        jbox_set_patching_rect(line, &at);
    }
    if (box) {
        // The tab's strip is left free even when tab is null. The limit at 0 keeps the height from
        // going negative in a window shorter than the strips above the box.
        const qrect at = {0, top + h, W, std::max(H - h - top, 0.)};
        jbox_set_patching_rect(&box->b.b_ob, &at);
    }
}

// Records which sections of the view on show are open, under that view's name. A table without
// sections returns early, which leaves what was stored for the view as it was. Flags of sections
// that are not in the table now also stay.
void jinspector_updatedisclosurestates(jinspector *x) {
    if (!x || !x->dv || !x->viewname || x->viewname == sym("") || jdataview_numsections(x->dv) < 1)
        return;
    if (!x->disclosure && !(x->disclosure = dictionary_new()))
        return;
    dictionary *entry = dictionary_in(x->disclosure, x->viewname);
    if (!entry) {
        entry = dictionary_new();
        if (!entry)
            return;
        // The entry is put in first and filled afterwards, which relies on x->disclosure holding
        // this same dictionary and not a copy.
        dictionary_appenddictionary(x->disclosure, x->viewname, &entry->d_ob);
    }
    for (qlong i = 0; i < jdataview_numsections(x->dv); i++) {
        t_jdataview_section *s = jdataview_getnthsection(x->dv, i);
        symbol *name = s ? jdataview_section_getname(x->dv, s) : nullptr;
        if (name && name != sym(""))
            dictionary_appendlong(entry, name, jdataview_section_isopen(x->dv, s) ? 1 : 0);
    }
}

// Opens or closes the sections of the view on show as x->disclosure says. A section without a
// stored number keeps its present state, and a null x->disclosure is caught by dictionary_in.
void jinspector_restoredisclosurestates(jinspector *x) {
    if (!x || !x->dv || !x->viewname)
        return;
    dictionary *entry = dictionary_in(x->disclosure, x->viewname);
    if (!entry)
        return;
    for (qlong i = 0; i < jdataview_numsections(x->dv); i++) {
        t_jdataview_section *s = jdataview_getnthsection(x->dv, i);
        symbol *name = s ? jdataview_section_getname(x->dv, s) : nullptr;
        double open = 0;
        if (name && number_in(entry, name, &open))
            jdataview_section_setopen(x->dv, s, open != 0);
    }
}

void jinspector_setscrollposition(jinspector *x, double position) {
    if (!x || !x->dv || !std::isfinite(position))
        return;
    double start = 0, end = 0, visible = 0, size = 0;
    // A result other than 0 means that the scroll values were not read, so there is no range to
    // limit the position with.
    if (jdataview_getvertscrollvalues(x->dv, &start, &end, &visible, &size) != 0)
        return;
    // A saved position past what the rows reach stops at their end.
    jdataview_setvertscrollvalues(x->dv, std::clamp(position, start, std::max(start, end)), size);
}

// Returns a new dictionary that belongs to the caller, or null unless exactly one object is
// inspected.
dictionary *jinspector_getcachestate(jinspector *x) {
    if (!one_inspectee(x))
        return nullptr;
    // The stored flags may be older than what is on show, so they are refreshed before being
    // copied.
    jinspector_updatedisclosurestates(x);
    dictionary *d = dictionary_new();
    if (!d)
        return nullptr;
    t_jdataview *dv = x->dv;
    dictionary_appendsym(d, sym("filtertext"), x->filter ? x->filter : sym(""));
    // A copy goes into the state, so later changes to x->disclosure do not reach a state already
    // taken. Without any stored flags an empty dictionary is saved.
    dictionary *open = x->disclosure ? dictionary_clone(x->disclosure) : dictionary_new();
    if (open)
        dictionary_appenddictionary(d, sym("disclosurestate"), &open->d_ob);
    double start = 0, end = 0, visible = 0, size = 0;
    const bool scrolls = jdataview_getvertscrollvalues(dv, &start, &end, &visible, &size) == 0;
    // The position is saved in whole units, so 1234.8 becomes 1234; 0 is saved when the scroll
    // values cannot be read.
    dictionary_appendlong(d, sym("scrollposition"), scrolls ? clamp_long(visible) : 0);
    // Only whether the header shows is saved, not its height; restoring a visible header sets
    // kHeaderHeight.
    dictionary_appendlong(d, sym("headervisible"), jdataview_getcolumnheaderheight(dv) > 0 ? 1 : 0);
    if (jdataview_getnumcolumns(dv) > 0) {
        if (dictionary *widths = dictionary_new()) {
            for (qlong i = 0; i < jdataview_getnumcolumns(dv); i++) {
                t_jcolumn *c = jdataview_getnthcolumn(dv, i);
                dictionary *one = c ? dictionary_new() : nullptr;
                if (!one)
                    continue;
                dictionary_appendlong(one, sym("visible"), jcolumn_getvisible(c) ? 1 : 0);
                dictionary_appendlong(one, sym("width"), shown_width(dv, c));
                dictionary_appenddictionary(widths, jcolumn_getname(c), &one->d_ob);
            }
            dictionary_appenddictionary(d, sym("columnwidths"), &widths->d_ob);
        }
    }
    if (t_jcolumn *c = sort_column(dv)) {
        dictionary_appendsym(d, sym("sortcolumn"), jcolumn_getname(c));
        // Going through int8_t keeps the sign of a direction held in one byte: a byte of 255 is
        // saved as -1, whether or not char is signed on the platform.
        dictionary_appendlong(d, sym("sortdirection"), qlong(int8_t(jcolumn_getsortdirection(c))));
    }
    return d;
}

// Each part is applied on its own: a key that is missing or malformed leaves that part of the view
// as it is. The state is only read here and stays the caller's.
void jinspector_restorecachestate(jinspector *x, dictionary *state) {
    if (!one_inspectee(x) || !state)
        return;
    t_jdataview *dv = x->dv;
    // Widths from the last column stored to the first.
    if (dictionary *widths = dictionary_in(state, sym("columnwidths"))) {
        each_key(widths, true, [&](symbol *name) {
            dictionary *one = dictionary_in(widths, name);
            // A column that was saved but is not in this table is skipped.
            t_jcolumn *c = one ? jdataview_getnamedcolumn(dv, name) : nullptr;
            if (!c)
                return;
            double width = 0, visible = 0;
            // A missing width or visible key counts as 0 and is applied, while a key whose value
            // is not a usable number leaves that setting of the column alone.
            if (!dictionary_hasentry(one, sym("width")) || number_in(one, sym("width"), &width))
                jcolumn_setwidth(c, clamp_long(width));
            if (!dictionary_hasentry(one, sym("visible")) || number_in(one, sym("visible"), &visible))
                jcolumn_setvisible(c, visible != 0);
        });
    }
    symbol *sortcolumn = nullptr;
    double direction = 0;
    // The sort needs both keys and a column of that name in this table. The saved direction
    // becomes a flag: 1 and -1 both give true, 0 gives false.
    if (symbol_in(state, sym("sortcolumn"), &sortcolumn) && number_in(state, sym("sortdirection"), &direction) &&
        jdataview_getnamedcolumn(dv, sortcolumn))
        jdataview_sortcolumn(dv, sortcolumn, int8_t(clamp_long(direction)) != 0);
    double header = 0;
    if (number_in(state, sym("headervisible"), &header))
        jdataview_setcolumnheaderheight(dv, header != 0 ? kHeaderHeight : 0);
    if (dictionary *saved = dictionary_in(state, sym("disclosurestate"))) {
        if (dictionary *open = checked_disclosure(saved)) {
            // The old flags are freed only once the checked copy exists, so a failed allocation
            // keeps them in use.
            if (x->disclosure)
                object_free(x->disclosure);
            x->disclosure = open;
            // Applies the flags of the view on show only. Those of the other views wait in
            // x->disclosure until this function runs while one of them is shown.
            jinspector_restoredisclosurestates(x);
        }
    }
    double position = 0;
    // Comes last because the position is limited to what the rows reach, and that depends on the
    // sections opened or closed just above.
    if (number_in(state, sym("scrollposition"), &position))
        jinspector_setscrollposition(x, position);
}

// Finds the object stored under key and unwraps the symbol it holds. QERR_NONE guarantees a
// non-null *out; in every other case *out is null, provided out itself is not.
qerr object_obex_lookup_symbol(object *x, symbol *key, symbol **out) {
    if (out)
        *out = nullptr;
    void *found = nullptr;
    if (!x || !key || !out || object_obex_lookup(x, key, &found) != QERR_NONE || !found)
        return QERR_GENERIC;
    auto *o = static_cast<object *>(found);
    // The two wrapper classes keep their symbol in different fields of different structures, so
    // the class name decides which cast is valid. An object of another class is refused.
    symbol *cls = object_classname(o);
    if (cls == sym("symobj"))
        *out = reinterpret_cast<symobj *>(o)->sym;
    else if (cls == sym("symobject"))
        *out = reinterpret_cast<symobject *>(o)->s_sym;
    else
        return QERR_GENERIC;
    // A wrapper that holds a null symbol counts as a failure too.
    return *out ? QERR_NONE : QERR_GENERIC;
}
