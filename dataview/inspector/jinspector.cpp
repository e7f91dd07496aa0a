/*
** dataview/inspector/jinspector.cpp
** The inspector box: its class and attributes, making it from a creation
** dictionary, its data view and columns, building its rows, following
** its inspectees' notifications, and freeing.
*/
#include "dataview/inspector/jinspector.h"
#include "dataview/inspector/singleinspector.h"
#include "dataview/inspector/jinspector_views.h"
#include "dataview/inspector/inspectorcontroller.h"

#include "core/classes/class_record.h"
#include "dataview/table/jdataview_internal.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/colors.h"
#include "qor/dictionary.h"
#include "qor/eventcontext.h"
#include "qor/hashtab.h"
#include "qor/help.h"
#include "qor/jbox.h"
#include "qor/jdataview.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/translation.h"

#include <cstddef>
#include <mutex>
#include <vector>

namespace {

// Shows the attributes of a list of objects as rows in a data view, one editor object per
// attribute name. The constructor reads a dictionary, fills the box's attributes from it, sets up
// the data view and then builds the editors, which the box keeps in a hash table keyed by
// attribute name. The editors double as the data view's row pointers, so a row has to leave the
// view before the table drops its editor. Notifications from the inspected objects come back to
// the box, which finds the editor by name and redraws, enables, adds or removes its row. Class
// registration has to run before any box or editor is allocated, because both are allocated from
// the class pointers it stores.
constexpr qlong kClassBoxFlags = 0x142000;
constexpr qlong kBoxFlags = 0x147;

qorclass *g_inspector = nullptr;
qorclass *g_attreditor = nullptr;
std::once_flag g_once;

symbol *sym(const char *text) { return gensym(text); }

// ---- the attribute editor ----

void attreditor_free(attreditor *e) {
    // Undoes the attachment made in attreditor_make, which exists only when the attribute object
    // was found. The revert atoms belong to the editor, so they are released here too.
    if (e->attr)
        object_detach_byptr(e, e->attr);
    sysmem_freeptr(e->revert);
    e->revert = nullptr;
    e->revertcount = 0;
}

// A shown row sits in its category's section, not always the first: a
// row left there would outlive its editor.
void delete_shown_row(jinspector *x, attreditor *e) {
    if (t_jdataview_section *section = jinspector_rowsection(x, e))
        jdataview_deleterowfromsection(x->dv, section, e);
    else
        jdataview_deleterow(x->dv, e);
}

// The first object of the list stands for the whole selection in the methods below. The list is
// borrowed and read afresh on each call, so it must outlive the editor; callers handle a null
// result.
object *first_of(attreditor *e) { return objectlist_getfirst(e->list); }

symbol *attreditor_getname(attreditor *e) { return e->name; }

// Lets an attribute name a different message through its "msgattrname" property. A missing or
// empty property falls back to the attribute's own name, so the caller gets a usable symbol either
// way.
symbol *attreditor_getmsgname(attreditor *e) {
    object *first = first_of(e);
    symbol *msg = first ? object_attr_attr_getsym(first, e->name, sym("msgattrname")) : nullptr;
    return msg && msg != sym("") ? msg : e->name;
}

qlong attreditor_selectdropped(attreditor *) { return 0; }

// Asks the attribute object itself for its format, passing the first inspected object and the two
// arguments through untouched. Null comes back if either the attribute or the object is absent.
void *attreditor_getformat(attreditor *e, void *a, void *b) {
    object *first = first_of(e);
    return e->attr && first ? object_method(e->attr, sym("getformat"), first, a, b) : nullptr;
}

// Reads the value live from the first object, unlike the revert values, which were captured when
// the editor was made. When there is no object, the outputs are left as the caller set them.
void attreditor_getcurrentvalue(attreditor *e, qlong *argc, atom **argv) {
    object *first = first_of(e);
    if (first && argc && argv)
        object_attr_getvalueof(first, e->name, argc, argv);
}

// Answers whether a change should go to the box rather than to the object inside it; it can be 1
// only for a "newobj" box. For such a box, an attribute marked as a box attribute gives 1, one
// that the held object also has gives 0, and one that the held object lacks gives 1.
qlong attreditor_sendboxattr(attreditor *e) {
    object *first = first_of(e);
    if (!first || object_classname(first) != sym("newobj"))
        return 0;
    if (e->boxattr || object_attr_jboxattr(first, e->name))
        return 1;
    // Reached only for an attribute not marked as the box's own. A box that holds itself, or
    // nothing, gives 0 because there is no separate inner object to tell it apart from.
    object *held = jbox_get_object(first);
    return held && held != first && !object_attr_get(held, e->name);
}

// Dragging is allowed unless the attribute carries a nonzero "dragdisabled" property, so an empty
// list also answers 1.
qlong attreditor_candrag(attreditor *e) {
    object *first = first_of(e);
    return !(first && object_attr_attr_getlong(first, e->name, sym("dragdisabled")));
}

object *attreditor_getfirstobject(attreditor *e) { return first_of(e); }

// Hands out the editor's own buffer, not a copy: the caller must not free it, and it is good only
// while the editor lives. Either output may be null.
void attreditor_getrevertvalues(attreditor *e, qlong *argc, atom **argv) {
    if (argc)
        *argc = e->revertcount;
    if (argv)
        *argv = e->revert;
}

// Registers the class without a constructor, since attreditor_make allocates editors directly and
// fills in their fields. The "nobox" namespace here must match the one attreditor_make passes when
// it attaches an editor to its attribute.
void make_attreditor_class() {
    qorclass *c = class_new("attreditor", nullptr, qor::as_method(attreditor_free),
                            sizeof(attreditor), nullptr, 0);
    const struct {
        const char *name;
        method m;
    } cant[] = {
        {"getname", qor::as_method(attreditor_getname)},
        {"getmsgname", qor::as_method(attreditor_getmsgname)},
        {"selectdropped", qor::as_method(attreditor_selectdropped)},
        {"getformat", qor::as_method(attreditor_getformat)},
        {"getcurrentvalue", qor::as_method(attreditor_getcurrentvalue)},
        {"sendboxattr", qor::as_method(attreditor_sendboxattr)},
        {"candrag", qor::as_method(attreditor_candrag)},
        {"getfirstobject", qor::as_method(attreditor_getfirstobject)},
        {"getrevertvalues", qor::as_method(attreditor_getrevertvalues)},
        {"dropaction", qor::as_method(attreditor_dropaction)},
    };
    // ATOM_CANT marks methods that take raw pointers or return them, so they can be called from C
    // code but not by a typed message.
    for (const auto &m : cant)
        class_addmethod(c, m.m, m.name, ATOM_CANT, 0);
    class_addattr(c, attr_offset_new(sym("dragrole"), sym("symbol"), 0, nullptr, nullptr,
                                     offsetof(attreditor, dragrole)));
    class_register(sym("nobox"), c);
    g_attreditor = c;
}

// ---- the inspectees ----

bool from_outside() {
    // Walks the whole chain of contexts, not just the innermost, so a load or paste further out
    // still counts when something else is nested inside it.
    for (eventcontext *c = eventcontext_get(); c; c = c->previous)
        if (c->kind == EVENTCONTEXT_LOADING || c->kind == EVENTCONTEXT_PASTE)
            return true;
    return false;
}

// Detaches before freeing, so the box's subscription is ended while the list still exists. The
// pointers are cleared, which lets this run again harmlessly, as it does when a replaced list is
// later followed by the box's own free.
void forget_lists(jinspector *x) {
    if (x->inspectees) {
        objectlist_detach(x->inspectees, x);
        object_free(x->inspectees);
        x->inspectees = nullptr;
    }
    if (x->inner) {
        objectlist_detach(x->inner, x);
        object_free(x->inner);
        x->inner = nullptr;
    }
}

// The system's own code hands the inspectees over as object atoms. A
// number is an address only the registry can vouch for, and a document or
// a paste never gets to name objects this way.
qerr inspectees_set(jinspector *x, object *, qlong argc, atom *argv) {
    // Splits the atoms by type: object atoms in one group, and every other type in the other,
    // treated as numbers. For A, 5, B the groups are A, B and 5, so the final list has the objects
    // first and whatever 5 resolves to after them.
    std::vector<atom> numbers, objects;
    for (qlong i = 0; argv && i < argc; i++)
        (atom_gettype(argv + i) == ATOM_OBJ ? objects : numbers).push_back(argv[i]);
    // With the same A, 5, B arriving while a document loads, an error is posted, 5 is dropped and
    // the list becomes A, B. The object atoms are kept in either case.
    if (!numbers.empty() && from_outside()) {
        object_error(&x->b.b_ob, "inspectees: objects cannot be named by number in a document");
        numbers.clear();
    }
    std::vector<atom> all = objects;
    all.insert(all.end(), numbers.begin(), numbers.end());
    qlong refused = 0;
    objectlist *l = nullptr;
    if (numbers.empty()) {
        l = objectlist_new_fromatoms(qlong(all.size()), all.data(), 0, &refused);
    } else {
        // The two groups go through separate calls because they differ in the flag that says
        // whether numbers are accepted. The resulting lists are merged into one and then freed;
        // freeing them leaves the objects alone, so the collected pointers stay usable.
        std::vector<object *> kept;
        objectlist *o = objectlist_new_fromatoms(qlong(objects.size()), objects.data(), 0);
        objectlist *n = objectlist_new_fromatoms(qlong(numbers.size()), numbers.data(), 1, &refused);
        for (objectlist *part : {o, n}) {
            for (qlong i = 0; i < part->count; i++)
                kept.push_back(part->objects[i]);
            object_free(part);
        }
        l = objectlist_new(qlong(kept.size()), kept.data());
    }
    if (refused)
        object_error(&x->b.b_ob, "inspectees: %ld refused, not a live object", long(refused));
    // The box owns the new list from here on. It is not attached at this point:
    // jinspector_initialize subscribes to it once editors have been made.
    forget_lists(x);
    x->inspectees = l;
    return QERR_NONE;
}

// Reports zero atoms, so reading the attribute never gives out the inspected objects.
qerr inspectees_get(jinspector *, object *, qlong *argc, atom **) {
    if (argc)
        *argc = 0;
    return QERR_NONE;
}

// ---- the data view ----

void theme_color(symbol *name, jrgba *c) { jcolor_getcolor(name, c, nullptr); }

// Adds the column hidden; show_columns decides later what appears. Widths arrive as the
// attributes' doubles and lose any fraction in the cast, so 160.7 becomes 160. If the column
// cannot be made, it is skipped and the others still go in.
void add_column(jinspector *x, const char *name, const char *label, double width, double minimum,
                double maximum) {
    t_jcolumn *c = jdataview_addcolumn_hidden(x->dv, sym(name), nullptr);
    if (!c)
        return;
    jcolumn_setlabel(c, gensym_tr(label));
    jcolumn_setwidth(c, qlong(width));
    jcolumn_setminwidth(c, qlong(minimum));
    jcolumn_setmaxwidth(c, qlong(maximum));
    jcolumn_setdraggable(c, 0);
    jcolumn_setcellcluemsg(c, sym("cell_clue"));
    jcolumn_setcelltextcolormsg(c, sym("name_textcolor"));
    // The value column leaves early with its own component and the begin and end messages that
    // bracket an edit. The two name columns share the rest: they have no such bracket, but do have
    // text style, indent and the custom sort.
    if (std::string(name) == "value") {
        jcolumn_setrowcomponentmsg(c, sym("value_rowcomponent"));
        jcolumn_setvaluemsg(c, sym("value_setvalue"), sym("value_beginchange"),
                            sym("value_endchange"));
        return;
    }
    jcolumn_setrowcomponentmsg(c, sym("name_rowcomponent"));
    jcolumn_setvaluemsg(c, sym("name_setvalue"), nullptr, nullptr);
    jcolumn_setcelltextstylemsg(c, sym("name_textstyle"));
    jcolumn_setindentspacing(c, 20);
    jcolumn_setcustomsort(c, sym("name_sort"));
    if (std::string(name) == "attrname")
        jcolumn_sethideable(c, 1);
}

// Through the columns themselves: the data view's by-name setter is kept
// for plug-ins and does nothing.
void show_columns(jinspector *x) {
    // The attribute-name column follows the box's attrvisible setting and gets its width back when
    // shown. The setting and value columns are made visible unconditionally.
    if (t_jcolumn *c = jdataview_getnamedcolumn(x->dv, sym("attrname"))) {
        jcolumn_setvisible(c, x->attrvisible);
        if (x->attrvisible)
            jcolumn_setwidth(c, qlong(x->attrname_width));
    }
    for (const char *name : {"name", "value"})
        if (t_jcolumn *c = jdataview_getnamedcolumn(x->dv, sym(name)))
            jcolumn_setvisible(c, 1);
}

// Reads colours, row height, font and column widths from the box, so the creation dictionary must
// already have been applied. The columns have to exist before show_columns looks them up by name.
void setup_dataview(jinspector *x) {
    t_jdataview *dv = x->dv;
    jdataview_setclient(dv, &x->b.b_ob);
    jdataview_setautosizeright(dv, 1);
    jdataview_setautosizebottom(dv, 0);
    jdataview_setheight(dv, qlong(x->rowheight));
    jdataview_setfontname(dv, jbox_get_fontname(&x->b.b_ob));
    jdataview_setfontsize(dv, jbox_get_fontsize(&x->b.b_ob));
    jdataview_setdragenabled(dv, 1);
    jdataview_setcolumnheadercluemsg(dv, sym("columnheaderclue"));
    jdataview_setcolumnheaderheight(dv, jinspector_state().showcolumnheader ? 24 : 0);
    jdataview_setdrawgrid(dv, 0);
    jrgba c;
    theme_color(sym("inspector_selectedrow"), &c);
    jdataview_setselectcolor(dv, &c);
    // brgba and frgba are used as the two row colours here.
    jrgba even = {x->brgba[0], x->brgba[1], x->brgba[2], x->brgba[3]};
    jrgba odd = {x->frgba[0], x->frgba[1], x->frgba[2], x->frgba[3]};
    jdataview_setrowcolor1(dv, &even);
    jdataview_setrowcolor2(dv, &odd);
    jdataview_setheadersolidcolor(dv, 1);
    jdataview_setpaintcellseparator(dv, 0);
    jdataview_setdrawheadertopline(dv, 1);
    jdataview_setdrawheaderbottomline(dv, 0);
    theme_color(sym("qorwindow_posttext"), &c);
    jdataview_setheadertextcolor(dv, &c);
    // The table follows the theme: each linked colour is set now and again
    // on every change of the theme.
    qor::jdataview_link_inspector_colours(dv);
    add_column(x, "attrname", "Attribute", x->attrname_width, x->attrname_minwidth,
               x->attrname_maxwidth);
    add_column(x, "name", "Setting", x->name_width, x->name_minwidth, x->name_maxwidth);
    add_column(x, "value", "Value", x->value_width, x->value_minwidth, x->value_maxwidth);
    jdataview_setautosizerightcolumn(dv, 1);
    show_columns(x);
}

// ---- the box ----

void *inspector_new(symbol *, qlong argc, atom *argv) {
    // No box is made unless the arguments hold a dictionary with an "inspectees" entry. The entry
    // may still yield an empty list, which gives a box without rows.
    auto *d = static_cast<dictionary *>(object_dictionaryarg(argc, argv));
    if (!d || !dictionary_hasentry(d, sym("inspectees")))
        return nullptr;
    auto *x = static_cast<jinspector *>(object_alloc(g_inspector));
    if (!x)
        return nullptr;
    // These values come before the dictionary is applied, so that an entry such as "clueclass" can
    // replace its default. The editor table must also be there before any editor is made.
    x->untitled = 1;
    x->filter = sym("");
    x->viewname = sym("");
    x->clueclass = sym("inspector");
    x->editors = hashtab_new(0);
    if (jbox_new(&x->b, kBoxFlags, argc, argv) != QERR_NONE) {
        // The table is freed and its pointer cleared first, because object_free runs
        // inspector_free, which would otherwise free the same table a second time.
        object_free(x->editors);
        x->editors = nullptr;
        object_free(x);
        return nullptr;
    }
    x->b.b_object = &x->b.b_ob;
    attr_dictionary_process(x, d);
    // Guarantees a list even if the attribute setter left none, since later code uses the list
    // without testing it.
    if (!x->inspectees)
        x->inspectees = objectlist_new(0, nullptr);
    x->dv = jdataview_new();
    if (x->dv)
        setup_dataview(x);
    // Makes the editors from the inspectees just read; the context and the sort below come after
    // it.
    jinspector_initialize(x);
    if (x->dv) {
        jdataview_setcontext(x->dv, objectlist_getfirst(x->inspectees));
        jdataview_sort(x->dv, sym("name"), 1);
    }
    jbox_ready(&x->b);
    // The box attaches to itself so that changes to its own attributes reach inspector_notify,
    // which uses them to pass font changes to the data view. inspector_free undoes this.
    object_attach_byptr_register(x, x, sym("box"));
    return x;
}

void inspector_free(jinspector *x) {
    if (x->changing) {
        // A change under way ends with its box.
        jinspector_value_endchange(x, sym("value"), nullptr);
    }
    object_detach_byptr(x, x);
    jbox_free(&x->b);
    // The data view goes before the editor table, because its rows point at the editors the table
    // owns.
    if (x->dv)
        object_free(x->dv);
    x->dv = nullptr;
    forget_lists(x);
    if (x->editors)
        object_free(x->editors);
    x->editors = nullptr;
    if (x->disclosure)
        object_free(x->disclosure);
    x->disclosure = nullptr;
    jinspector_freecategories(x);
}

void inspector_newpatcherview(jinspector *x, object *view) {
    if (x->dv)
        jdataview_patchervis(x->dv, view, &x->b.b_ob);
}

void inspector_freepatcherview(jinspector *x, object *view) {
    if (x->dv)
        jdataview_patcherinvis(x->dv, view);
}

symbol *attr_name(object *attr) {
    return attr ? static_cast<symbol *>(object_method(attr, sym("getname"))) : nullptr;
}

// Takes the row out while the editor is still valid, then removes the table entry. An unknown name
// does nothing, so a repeated request is harmless.
void forget_editor(jinspector *x, symbol *name) {
    attreditor *e = jinspector_editor(x, name);
    if (!e)
        return;
    if (x->dv && e->shown)
        delete_shown_row(x, e);
    hashtab_delete(x->editors, name);
}

// A row that comes while a view shows joins its category's section.
void show_row(jinspector *x, attreditor *e) {
    // Accepts null, so callers can pass the result of attreditor_make straight in even when it
    // made nothing. The row falls back to the unsectioned list when no section is found.
    if (x->dv && e) {
        e->shown = 1;
        if (t_jdataview_section *s = jinspector_rowsection(x, e))
            jdataview_addrowtosection(x->dv, s, e);
        else
            jdataview_addrow(x->dv, e);
    }
}

// Sorts a notification by its sender: the box itself, an inspected object, or an object held
// inside an inspected box. Anything from another sender is ignored.
void inspector_notify(jinspector *x, symbol *s, symbol *msg, object *sender, void *data) {
    if (sender == &x->b.b_ob) {
        if (x->boxtarget)
            jbox_notify(&x->b, s, msg, sender, data);
        // For the box's own changes only the font matters to the data view: the name or size is
        // copied over, and the font panel is then told to refresh.
        if (msg == sym("attr_modified") && x->dv) {
            symbol *name = attr_name(static_cast<object *>(data));
            if (name == sym("fontname"))
                jdataview_setfontname(x->dv, jbox_get_fontname(&x->b.b_ob));
            else if (name == sym("fontsize"))
                jdataview_setfontsize(x->dv, jbox_get_fontsize(&x->b.b_ob));
            if (name == sym("fontname") || name == sym("fontsize"))
                jdataview_updatefontpanelforclient(x->dv, 0);
        }
        return;
    }
    // Which list the sender belongs to is remembered, since it decides which list loses a freed
    // object and which one a new editor is tied to.
    const bool inspected = objectlist_contains(x->inspectees, sender);
    const bool inner = objectlist_contains(x->inner, sender);
    if (!inspected && !inner)
        return;
    // One dying object ends the whole display, because the editors describe the list together.
    // Rows are cleared before the table frees the editors they point at, and then the sender is
    // detached and taken out of its list. The editors are not rebuilt here.
    if (msg == sym("free")) {
        if (x->dv)
            jdataview_clear(x->dv);
        hashtab_clear(x->editors);
        object_detach_byptr(x, sender);
        objectlist_remove(inspected ? x->inspectees : x->inner, sender);
        return;
    }
    // Only these carry a live attribute object.
    if (msg != sym("attr_modified") && msg != sym("attr_setdisabled") &&
        msg != sym("attr_setinvisible"))
        return;
    symbol *name = attr_name(static_cast<object *>(data));
    if (!name || name == sym(""))
        return;
    attreditor *e = jinspector_editor(x, name);
    if (msg == sym("attr_modified")) {
        // Only the value cell is redrawn, and only for an editor marked as shown; a name without
        // an editor needs no drawing.
        if (e && e->shown && x->dv)
            jdataview_redrawcell(x->dv, sym("value"), e);
        if (name == sym("parameter_enable") && x->controller)
            object_method(x->controller, sym("checkselection"), 1);
        // Recent attributes are recorded only when the box has a controller.
        if (x->controller)
            jinspector_addrecent(sender, name, object_attr_jboxattr(sender, name));
    } else if (msg == sym("attr_setdisabled")) {
        if (e && e->shown && x->dv)
            jdataview_enablerow(x->dv, e, !object_attr_getdisabled(sender, name));
    } else if (msg == sym("attr_setinvisible")) {
        // Compares what should be visible with what exists. An editor whose attribute is no longer
        // inspectable is dropped with its row, a missing one that is now inspectable is made and
        // shown, and if both already agree nothing happens.
        const bool visible = object_attr_inspectable(sender, name) != 0;
        if (e && !visible)
            forget_editor(x, name);
        else if (!e && visible)
            show_row(x, attreditor_make(x, inner ? x->inner : x->inspectees, name, inner));
    }
}

// Ties the new editor to the inspected objects themselves, not to the inner ones. If an editor of
// that name exists, attreditor_make removes its row and replaces it.
void inspector_attr_added(jinspector *x, symbol *name) {
    show_row(x, attreditor_make(x, x->inspectees, name, false));
}

void inspector_attr_deleted(jinspector *x, symbol *name) { forget_editor(x, name); }

// A row pointer is the editor itself, so no lookup is needed.
attreditor *inspector_getrowobject(jinspector *, attreditor *row) { return row; }

void inspector_selected(jinspector *x, symbol *, attreditor *row) {
    object_notify(x, sym("selectedrow"), row);
}

void inspector_unselected(jinspector *x) { object_notify(x, sym("unselected"), nullptr); }

// What the font panel edits: the inspectees, shown in the view the
// controller names (none without a controller). The atoms are the
// caller's to free.
void inspector_getfonttarget(jinspector *x, qlong *count, atom **atoms, object **view) {
    // The outputs are reset before any early return, so a caller sees zero and null rather than
    // stale values. With three inspectees the result is a count of 3 and an array of three object
    // atoms.
    const qlong n = objectlist_count(x->inspectees);
    if (count)
        *count = 0;
    if (atoms)
        *atoms = nullptr;
    if (view)
        *view = nullptr;
    if (!count || !atoms || n <= 0)
        return;
    *atoms = static_cast<atom *>(sysmem_newptr(sizeof(atom) * n));
    if (!*atoms)
        return;
    // The array holds plain references to the objects; freeing it does not affect them.
    for (qlong i = 0; i < n; i++)
        atom_setobj(*atoms + i, x->inspectees->objects[i]);
    *count = n;
    // The controller is asked only if it has a "getfontview" method; otherwise the view stays
    // null.
    if (view && x->controller && zgetfn(x->controller, sym("getfontview")))
        *view = static_cast<object *>(object_method(x->controller, sym("getfontview"), *count, *atoms));
}

// Returns just the first selected row, or null when nothing is selected or there is no data view.
// The array of rows is a temporary one and is freed here.
void inspector_getselected(jinspector *x, attreditor **row) {
    if (!row)
        return;
    *row = nullptr;
    t_rowref *rows = x->dv ? jdataview_getselectedrows(x->dv) : nullptr;
    if (rows && rows[0])
        *row = static_cast<attreditor *>(rows[0]);
    sysmem_freeptr(rows);
}

// Opens the value cell for editing by attribute name, and does nothing if the attribute has no
// editor marked as shown.
void inspector_editattr(jinspector *x, symbol *name, qlong) {
    attreditor *e = jinspector_editor(x, name);
    if (e && e->shown && x->dv)
        jdataview_editcell(x->dv, sym("value"), e);
}

// The type behind the output pointer depends on the attribute: a symbol for "fontname", a double
// for "fontsize" and an integer otherwise. The three wrappers below keep name and type paired.
// With no inspectee the output is left alone.
void inspector_client_font(jinspector *x, const char *attr, void *out) {
    object *first = objectlist_getfirst(x->inspectees);
    if (!first || !out)
        return;
    if (std::string(attr) == "fontname")
        *static_cast<symbol **>(out) = object_attr_getsym(first, sym(attr));
    else if (std::string(attr) == "fontsize")
        *static_cast<double *>(out) = object_attr_getfloat(first, sym(attr));
    else
        *static_cast<qlong *>(out) = object_attr_getlong(first, sym(attr));
}
void inspector_clientfontname(jinspector *x, symbol **out) { inspector_client_font(x, "fontname", out); }
void inspector_clientfontsize(jinspector *x, double *out) { inspector_client_font(x, "fontsize", out); }
void inspector_clientfontface(jinspector *x, qlong *out) { inspector_client_font(x, "fontface", out); }

void inspector_cut(jinspector *x) {
    if (x->dv)
        jdataview_cellcut(x->dv);
}
void inspector_copy(jinspector *x) {
    if (x->dv)
        jdataview_cellcopy(x->dv);
}
void inspector_paste(jinspector *x) {
    if (x->dv)
        jdataview_cellpaste(x->dv);
}
qlong inspector_textselected(jinspector *x, qlong flag) {
    return x->dv ? jdataview_iscelltextselected(x->dv, flag) : 0;
}

// Insets reach the data view at once.
qerr inset_set(jinspector *x, object *attr, qlong argc, atom *argv) {
    // One setter serves both insets and tells them apart by the attribute's name. An empty
    // argument list keeps the current value. Both insets are sent each time, since the data view
    // takes them together.
    if (argc < 1 || !argv)
        return QERR_NONE;
    const bool top = attr_name(attr) == sym("top_inset");
    (top ? x->top_inset : x->bottom_inset) = int32_t(atom_getlong(argv));
    if (x->dv)
        jdataview_setrowinset(x->dv, x->top_inset, x->bottom_inset);
    return QERR_NONE;
}

void offset_attr(qorclass *c, const char *name, const char *type, size_t at, qlong flags = 0,
                 method get = nullptr, method set = nullptr) {
    class_addattr(c, attr_offset_new(sym(name), sym(type), flags, get, set, qlong(at)));
}

void default_of(qorclass *c, const char *name, const char *type, const char *text) {
    class_attr_addattr_parse(c, sym(name), sym("default"), sym(type), 0, text);
}

// Registers the box class with its methods, attributes and defaults. The namespace is "box", the
// same one inspector_new passes when the box attaches to itself.
void make_inspector_class() {
    qorclass *c = class_new("inspector", qor::as_method(inspector_new),
                            qor::as_method(inspector_free), sizeof(jinspector), nullptr,
                            ATOM_GIMME, 0);
    c->c_flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, kClassBoxFlags);
    const struct {
        const char *name;
        method m;
    } cant[] = {
        {"notify", qor::as_method(inspector_notify)},
        {"newpatcherview", qor::as_method(inspector_newpatcherview)},
        {"freepatcherview", qor::as_method(inspector_freepatcherview)},
        {"getrowobject", qor::as_method(inspector_getrowobject)},
        {"selected", qor::as_method(inspector_selected)},
        {"getselected", qor::as_method(inspector_getselected)},
        {"getfonttarget", qor::as_method(inspector_getfonttarget)},
        {"containersizechange", qor::as_method(jdataview_containersizechange)},
        {"clientfontsize", qor::as_method(inspector_clientfontsize)},
        {"clientfontname", qor::as_method(inspector_clientfontname)},
        {"clientfontface", qor::as_method(inspector_clientfontface)},
    };
    for (const auto &m : cant)
        class_addmethod(c, m.m, m.name, ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(inspector_unselected), "unselected", 0);
    class_addmethod(c, qor::as_method(inspector_attr_added), "attr_added", ATOM_SYM, 0);
    class_addmethod(c, qor::as_method(inspector_attr_deleted), "attr_deleted", ATOM_SYM, 0);
    class_addmethod(c, qor::as_method(inspector_editattr), "editattr", ATOM_SYM, ATOM_DEFLONG, 0);
    class_addmethod(c, qor::as_method(inspector_cut), "cut", 0);
    class_addmethod(c, qor::as_method(inspector_copy), "copy", 0);
    class_addmethod(c, qor::as_method(inspector_paste), "paste", 0);
    class_addmethod(c, qor::as_method(inspector_textselected), "textselected", ATOM_CANT, 0);
    jinspector_cells_methods(c);
    jinspector_edit_methods(c);
    jinspector_views_methods(c);

    // The data view pointer is internal: users can neither set nor read it, and it stays out of
    // saved dictionaries, where a pointer would mean nothing. The controller attribute below is
    // guarded in the same way.
    offset_attr(c, "dv", "object", offsetof(jinspector, dv),
                ATTR_FLAG_USER_NOSET | ATTR_FLAG_USER_NOGET | ATTR_FLAG_NODICTIONARY);
    offset_attr(c, "autosize", "char", offsetof(jinspector, autosize));
    offset_attr(c, "boxtarget", "char", offsetof(jinspector, boxtarget));
    offset_attr(c, "attrvisible", "char", offsetof(jinspector, attrvisible));
    // The offset of 0 names no field, because both accessors are given and inspectees_set does the
    // storing itself.
    offset_attr(c, "inspectees", "atom", 0, ATTR_FLAG_USER_NOGET,
                qor::as_method(inspectees_get), qor::as_method(inspectees_set));
    class_addattr(c, attr_offset_array_new(sym("brgba"), sym("float64"), 4, 0, nullptr, nullptr,
                                           0, offsetof(jinspector, brgba)));
    class_addattr(c, attr_offset_array_new(sym("frgba"), sym("float64"), 4, 0, nullptr, nullptr,
                                           0, offsetof(jinspector, frgba)));
    // Each entry gives a double field and its default as text, which is parsed at registration.
    // The setting column, for instance, starts at 160 and may range from 100 to 550.
    const struct {
        const char *name;
        size_t at;
        const char *dflt;
    } widths[] = {
        {"name_minwidth", offsetof(jinspector, name_minwidth), "100"},
        {"name_maxwidth", offsetof(jinspector, name_maxwidth), "550"},
        {"name_width", offsetof(jinspector, name_width), "160"},
        {"attrname_minwidth", offsetof(jinspector, attrname_minwidth), "60"},
        {"attrname_maxwidth", offsetof(jinspector, attrname_maxwidth), "450"},
        {"attrname_width", offsetof(jinspector, attrname_width), "120"},
        {"value_minwidth", offsetof(jinspector, value_minwidth), "100"},
        {"value_maxwidth", offsetof(jinspector, value_maxwidth), "450"},
        {"value_width", offsetof(jinspector, value_width), "180"},
        {"rowheight", offsetof(jinspector, rowheight), "24"},
    };
    for (const auto &w : widths) {
        offset_attr(c, w.name, "float64", w.at);
        default_of(c, w.name, "float64", w.dflt);
    }
    offset_attr(c, "clueclass", "symbol", offsetof(jinspector, clueclass));
    default_of(c, "clueclass", "symbol", "inspector");
    offset_attr(c, "cluelookupattr", "char", offsetof(jinspector, cluelookupattr));
    offset_attr(c, "showsaveable", "char", offsetof(jinspector, showsaveable));
    offset_attr(c, "objtype", "char", offsetof(jinspector, objtype));
    offset_attr(c, "top_inset", "int32", offsetof(jinspector, top_inset), 0, nullptr,
                qor::as_method(inset_set));
    offset_attr(c, "bottom_inset", "int32", offsetof(jinspector, bottom_inset), 0, nullptr,
                qor::as_method(inset_set));
    offset_attr(c, "savelasttab", "char", offsetof(jinspector, savelasttab));
    offset_attr(c, "controller", "object", offsetof(jinspector, controller),
                ATTR_FLAG_USER_NOGET | ATTR_FLAG_USER_NOSET | ATTR_FLAG_NODICTIONARY);
    offset_attr(c, "modal", "char", offsetof(jinspector, modal));
    default_of(c, "patching_rect", "float64", "0. 0. 200. 200.");
    default_of(c, "fontname", "symbol", systemfontname());
    default_of(c, "fontsize", "float64", "10.");
    class_register(sym("box"), c);
    // Kept for inspector_new, which allocates from this pointer.
    g_inspector = c;
}

// Runs once, under the once flag in jinspector_initclass.
void make_classes() {
    jinspector_syminit();
    objectlist *probe = objectlist_new(0, nullptr); // makes "objectlist"
    object_free(probe);
    make_inspector_class();
    make_attreditor_class();
    jinspector_recents_init();
    // The windows given to one client: the preferences open through it.
    singleinspector_initclass();
}

} // namespace

// The preferences wait for the application's class; a later call defines them.
extern "C" void jinspector_initclass(void) {
    std::call_once(g_once, make_classes);
    jinspector_defineprefs();
    // The stand-alone inspector window's controller, made once.
    inspectorcontroller_initclass();
}

// Tolerates a null box, table or name, so callers test just the result. The cast back from the
// stored object pointer needs the object header to be the editor's first member.
attreditor *jinspector_editor(jinspector *x, symbol *name) {
    object *e = nullptr;
    if (!x || !x->editors || !name || hashtab_lookup(x->editors, name, reinterpret_cast<void **>(&e)) != QERR_NONE)
        return nullptr;
    return reinterpret_cast<attreditor *>(e);
}

// Builds the editor for one attribute name and stores it in the box's table, which then owns it.
// The list is borrowed. Null comes back for an empty list, a null name or a failed allocation, and
// the table is then unchanged.
attreditor *attreditor_make(jinspector *x, objectlist *list, symbol *name, bool frominner) {
    object *first = objectlist_getfirst(list);
    if (!first || !name)
        return nullptr;
    auto *e = static_cast<attreditor *>(object_alloc(g_attreditor));
    if (!e)
        return nullptr;
    e->inspector = x;
    e->list = list;
    e->name = name;
    e->dragrole = sym("attribute");
    e->shown = 1;
    e->frominner = frominner;
    e->attr = object_attr_get(first, name);
    // Paired with the detach in attreditor_free, which relies on the attribute pointer being set
    // exactly when this attachment was made.
    if (e->attr)
        object_attach_byptr_register(e, e->attr, sym("nobox"));
    // Revert values and the prototype check are taken for a single inspectee only; two or more
    // objects may hold different values, so there is no one value to return to.
    if (list->count == 1) {
        object_attr_getvalueof(first, name, &e->revertcount, &e->revert);
        auto *proto =
            static_cast<dictionary *>(class_extra_lookup(object_class(first), sym("prototype")));
        e->hasprototype = proto && dictionary_hasentry(proto, name) ? 1 : 0;
    }
    // Both flags describe the whole list rather than its first object. "varname" counts as basic
    // whatever the list says.
    e->boxattr = char(objectlist_attr_alljboxattr(list, name));
    e->basic = char(objectlist_attr_allbasic(list, name) || name == sym("varname"));
    // The table frees an editor it replaces: its row goes first.
    if (attreditor *old = jinspector_editor(x, name); old && old->shown && x->dv)
        delete_shown_row(x, old);
    // Stored last, after the old row is gone, because storing under an existing name frees the
    // earlier editor.
    hashtab_store(x->editors, name, &e->ob);
    return e;
}

// Makes editors in two passes, first for the objects held inside the boxes and then for the boxes
// themselves, so the second pass can decide name by name which one stays. An empty inspectee list
// returns at once with no editors.
void jinspector_initialize(jinspector *x) {
    objectlist *l = x->inspectees;
    object *first = objectlist_getfirst(l);
    if (!first)
        return;
    objectlist *held = nullptr;
    bool innermade = false;
    if (class_is_box(object_class(first))) {
        held = objectlist_fromboxobjectlist(l);
        // When the boxes hold themselves, the held list equals the inspectees and a separate inner
        // pass would only repeat the same attributes.
        if (held && !objectlist_same(held, l)) {
            qlong n = 0;
            symbol **names = nullptr;
            objectlist_getcommonobjattributes(held, &n, &names);
            for (qlong i = 0; i < n; i++)
                innermade |= attreditor_make(x, held, names[i], true) != nullptr;
            sysmem_freeptr(names);
        }
    }
    qlong n = 0;
    symbol **names = nullptr;
    objectlist_getcommonboxattributes(l, &n, &names);
    qlong made = 0;
    for (qlong i = 0; i < n; i++) {
        attreditor *old = jinspector_editor(x, names[i]);
        // Settles a name found on both sides. If "color" already has an inner editor and is not a
        // box attribute on all the boxes, the inner one stays; if it is one on all of them, the
        // box's editor replaces it.
        if (old && old->frominner && !objectlist_attr_alljboxattr(l, names[i]))
            continue;
        made += attreditor_make(x, l, names[i], false) != nullptr;
    }
    sysmem_freeptr(names);
    // Without a single editor from the box pass, the inner ones are dropped too, and the box is
    // left empty and not subscribed to anything.
    if (!made) {
        if (held)
            object_free(held);
        hashtab_clear(x->editors);
        return;
    }
    objectlist_attach(l, x);
    // The inner list is kept and attached if any inner editor was made, since those editors point
    // into it; otherwise it has no further use and is freed.
    if (innermade) {
        x->inner = held;
        objectlist_attach(held, x);
    } else if (held) {
        object_free(held);
    }
    // Rows enter the data view when a view is chosen.
    jinspector_collectcategories(x);
    jinspector_analyzeattributes(x);
}
