/*
** objects/widgets/svgcolor.cpp
** The "svgcolor" box: an SVG drawing whose colours follow its state
** through five tables of colour pairs ("remap_global" always; then the
** pressed, pointer-over, on or off table). It talks to its users only by
** notifications ("mouseenter", "mouseleave", "mousedown", "mouseup"),
** can toggle, pulse, and be dragged as itself or as a named dictionary.
** Its view is the SvgButtonComponent.
*/
#include "objects/objects_entries.h"
#include "objects/widgets/svg_button_component.h"
#include "objects/widgets/svgcolor_record.h"

#include "boxes/base/box_from_dictionary.h"
#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/dictobj.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/post.h"
#include "qor/registry.h"
#include "qor/symbol.h"

#include <cstddef>
#include <cstring>
#include <new>

using namespace qor::svgcolor;

namespace qor::svgcolor {

namespace {

// Defines the box that holds the colour tables and settings, together with the table rules its
// component also uses. Messages and attribute setters write the box's fields first and then push
// the change to the component if there is one, so a box without a view keeps its settings and
// svgcolor_newpatcherview hands them to the next component. The component reads the tables
// straight from the box, which is why each edit of them has to end in changed. The names below
// stand in the order of the table index constants, and table_index returns their position.
const char *const kTableNames[kTables] = {"remap_global", "remap_mouseover", "remap_mousedown", "remap_on",
                                          "remap_off"};

// The comparison is exact, with no tolerance: a source that differs in the last digit counts as
// another colour and takes a slot of its own.
bool same(const jrgba &a, const jrgba &b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}

} // namespace

// The count grows only after both halves of the pair are written, and sources within the counted
// part stay distinct.
bool add_pair(RemapTable &table, const jrgba &from, const jrgba &to) {
    for (qlong i = 0; i < table.count; i++)
        if (same(table.from[i], from)) {
            table.to[i] = to;
            return true;
        }
    if (table.count >= kPairs)
        return false;
    table.from[table.count] = from;
    table.to[table.count] = to;
    table.count++;
    return true;
}

// Pressed, over and on with no pressed pairs gives kMouseOver; with no pointer-over pairs either
// it gives kOn, and with that empty too kOff. The result is a valid index in all cases, since kOff
// is returned even when it has no pairs.
int choose_table(bool down, bool over, bool on, const qlong counts[kTables]) {
    // A negative index means that nothing has been chosen yet, and testing it first keeps it from
    // being used on the counts.
    auto empty = [counts](int t) { return t < 0 || counts[t] == 0; };
    int t = -1;
    if (down)
        t = kMouseDown;
    if ((empty(t) || !down) && over)
        t = kMouseOver;
    // With the pointer off the button the on table is taken even if a pressed table was chosen
    // above.
    if ((empty(t) || !over) && on)
        t = kOn;
    if (empty(t))
        t = kOff;
    return t;
}

int table_index(const symbol *name) {
    // A null name never enters the loop and so gives -1.
    for (int i = 0; name && i < kTables; i++)
        if (!std::strcmp(name->name, kTableNames[i]))
            return i;
    return -1;
}

} // namespace qor::svgcolor

namespace {

constexpr qlong kBoxFlags = JBOX_DRAWFIRSTIN | JBOX_NODRAWBOX | JBOX_GROWBOTH;

// Set as the last step of svgcolor_initclass, where it also tells a second call that the class
// exists.
qorclass *g_class = nullptr;

using qor::as_method;

// The empty file name means no drawing, and the component then paints nothing. The view and
// component pointers stay null until a view reports itself.
void init(jbox *b) {
    auto *x = reinterpret_cast<t_svgcolor *>(b);
    x->component = nullptr;
    x->view = nullptr;
    x->filename = x->dataname = gensym("");
    x->dragrole = gensym("object");
    x->draggable = 1;
    x->visible = 1;
    x->dict = nullptr;
}

void *svgcolor_new(symbol *, qlong argc, atom *argv) {
    return qor::box_from_dictionary(g_class, kBoxFlags, argc, argv, init);
}

void release_dictionary(t_svgcolor *x) {
    if (x->dict)
        dictobj_release(x->dict);
    // Cleared so that a second release does nothing.
    x->dict = nullptr;
}

void svgcolor_free(t_svgcolor *x) {
    // The box leaves its view's listeners while it is still whole; jbox_free comes last, after
    // everything that uses the box's own fields.
    if (x->view)
        object_detach_byptr(x, x->view);
    x->view = nullptr;
    release_dictionary(x);
    jbox_free(&x->b);
}

void changed(t_svgcolor *x) {
    if (x->component)
        x->component->remapsChanged();
}

// One method serves the five table messages and tells them apart by the message name. The eight
// numbers are the source's red, green, blue and alpha, then the target's: "remap_on 0 0 0 1 1 0 0
// 1" turns opaque black red in the on state.
void add_remap(t_svgcolor *x, symbol *s, qlong argc, atom *argv) {
    const int t = table_index(s);
    if (t < 0)
        return;
    if (argc < 8 || !argv) {
        object_error(&x->b.b_ob, "%s requires 8 arguments", s->name);
        return;
    }
    const jrgba from{atom_getfloat(argv), atom_getfloat(argv + 1), atom_getfloat(argv + 2), atom_getfloat(argv + 3)};
    const jrgba to{atom_getfloat(argv + 4), atom_getfloat(argv + 5), atom_getfloat(argv + 6), atom_getfloat(argv + 7)};
    // A full table refuses the pair, and then the component's copies are still right and are kept.
    if (add_pair(x->tables[t], from, to))
        changed(x);
}

void svgcolor_clear(t_svgcolor *x, symbol *, qlong argc, atom *argv) {
    if (argc > 0 && argv) {
        // An argument that is not a table's name clears nothing; it is not taken to mean all the
        // tables.
        const int t = atom_gettype(argv) == ATOM_SYM ? table_index(atom_getsym(argv)) : -1;
        if (t >= 0)
            x->tables[t].count = 0; // the slot colours stay for the colour attributes
    } else {
        for (RemapTable &table : x->tables)
            table.count = 0;
    }
    changed(x);
}

void svgcolor_int(t_svgcolor *x, qlong n) {
    // The number is kept as given, while the component sees just 0 or 1; a component made later
    // takes its state from here.
    x->value = n;
    if (x->component)
        x->component->setState(n ? 1 : 0);
    jbox_redraw(&x->b);
}

void svgcolor_pulsate(t_svgcolor *x, qlong n) {
    // Brought to 0 or 1 first, so that 1 followed by 5 counts as no change. Starting again would
    // throw the running pulse back to full opacity.
    const char on = n ? 1 : 0;
    if (on == x->pulsating)
        return;
    x->pulsating = on;
    if (x->component)
        x->component->setPulsating(on);
}

void svgcolor_reload(t_svgcolor *x) {
    if (x->component)
        x->component->reload();
}

void svgcolor_dictionary(t_svgcolor *x, symbol *name) {
    dictionary *d = name ? dictobj_findregistered_retain(name) : nullptr;
    if (!d) {
        object_error(&x->b.b_ob, "no dictionary named %s", name ? name->name : "");
        return;
    }
    // The old dictionary goes only once the new one is held: a failed lookup leaves the box as it
    // was, and naming the same dictionary again never drops the box's hold on it in between.
    release_dictionary(x);
    x->dict = d;
    x->dataname = name;
    x->dragrole = gensym("patcherdictionary");
}

// Each output may be null and is then skipped. The arrays are not measured here, so the caller
// must leave room for kPairs colours in each; an index out of range leaves the outputs untouched.
void svgcolor_getremap(t_svgcolor *x, qlong index, qlong *count, jrgba *from, jrgba *to) {
    if (index < 0 || index >= kTables)
        return;
    const RemapTable &t = x->tables[index];
    if (count)
        *count = t.count;
    for (qlong i = 0; i < t.count; i++) {
        if (from)
            from[i] = t.from[i];
        if (to)
            to[i] = t.to[i];
    }
}

void svgcolor_getname(t_svgcolor *x, symbol **out) {
    if (out)
        *out = x->dataname;
}

void svgcolor_vis(t_svgcolor *x, object *view) {
    if (x->view == view)
        return;
    // The box listens to one view at a time, so it leaves the old one before it joins the new.
    if (x->view)
        object_detach_byptr(x, x->view);
    x->view = view;
    if (view)
        object_attach_byptr_register(x, view, gensym("nobox"));
}

void svgcolor_invis(t_svgcolor *x, object *view) {
    // Another view going out of sight must not cut the link to the one kept here.
    if (!view || view != x->view)
        return;
    object_detach_byptr(x, view);
    x->view = nullptr;
}

void svgcolor_newpatcherview(t_svgcolor *x, object *view) {
    // The component reads the file name itself in its constructor; the other settings are pushed
    // after it has been handed to the view. If there is no memory the box goes on without a
    // component, which the other methods allow for.
    auto *c = new (std::nothrow) SvgButtonComponent(x, view, x->filename);
    if (!c)
        return;
    c->setVisible(x->visible != 0);
    object_method(view, gensym("setcontainedcomponent"), x, c);
    x->component = c;
    c->setToggle(x->togglemode != 0);
    c->setState(x->value ? 1 : 0);
    c->setKeepAspect(!x->freesize);
    c->setDrawContentArea(x->drawcontentarea != 0);
    // A new component starts out still, so only a running pulse needs passing on.
    if (x->pulsating)
        c->setPulsating(true);
}

// The view deletes the component with the box's component.
void svgcolor_freepatcherview(t_svgcolor *x, object *) { x->component = nullptr; }

void *svgcolor_notify(t_svgcolor *x, symbol *s, symbol *msg, void *sender, void *data) {
    // A view that is being freed is forgotten here, or svgcolor_free would later detach from a
    // dead object. The message goes on to the box's own handler in either case.
    if (msg == gensym("free") && sender && sender == x->view)
        x->view = nullptr;
    return jbox_notify(&x->b, s, msg, sender, data);
}

// ---- attribute setters ----

qerr set_filename(t_svgcolor *x, void *, qlong argc, atom *argv) {
    // Anything but a symbol sets the empty name, which takes the drawing away.
    x->filename = argc > 0 && argv && atom_gettype(argv) == ATOM_SYM ? atom_getsym(argv) : gensym("");
    if (x->component)
        x->component->setFilename(x->filename);
    jbox_redraw(&x->b);
    return QERR_NONE;
}

// Stores a flag as 0 or 1. A call without arguments leaves the field as it was, and the setters
// built on this then push the unchanged value again.
qerr set_char(t_svgcolor *x, char *field, qlong argc, atom *argv) {
    if (argc > 0 && argv)
        *field = atom_getlong(argv) ? 1 : 0;
    return QERR_NONE;
}

qerr set_togglemode(t_svgcolor *x, void *, qlong argc, atom *argv) {
    set_char(x, &x->togglemode, argc, argv);
    if (x->component)
        x->component->setToggle(x->togglemode);
    return QERR_NONE;
}

qerr set_visible(t_svgcolor *x, void *, qlong argc, atom *argv) {
    set_char(x, &x->visible, argc, argv);
    if (x->component)
        x->component->setVisible(x->visible);
    return QERR_NONE;
}

qerr set_drawcontentarea(t_svgcolor *x, void *, qlong argc, atom *argv) {
    set_char(x, &x->drawcontentarea, argc, argv);
    if (x->component)
        x->component->setDrawContentArea(x->drawcontentarea);
    return QERR_NONE;
}

qerr set_freesize(t_svgcolor *x, void *, qlong argc, atom *argv) {
    set_char(x, &x->freesize, argc, argv);
    // The box keeps the opposite of what the component asks: free size on means keep aspect off.
    if (x->component)
        x->component->setKeepAspect(!x->freesize);
    return QERR_NONE;
}

// The four colour attributes write the first pair's target of their
// table; an empty table takes the colour its first slot keeps as source.
qerr set_remap(t_svgcolor *x, int table, qlong argc, atom *argv) {
    // Fewer or more than four numbers are ignored without an error.
    if (argc != 4 || !argv)
        return QERR_NONE;
    RemapTable &t = x->tables[table];
    const jrgba to{atom_getfloat(argv), atom_getfloat(argv + 1), atom_getfloat(argv + 2), atom_getfloat(argv + 3)};
    // The source passed is the table's own first one, so with pairs present it matches slot 0 and
    // just the target changes. After "clear" that slot still holds its source: if it was black,
    // "on_remap 1 0 0 1" makes black to red the table's single pair.
    if (add_pair(t, t.from[0], to))
        changed(x);
    jbox_redraw(&x->b);
    return QERR_NONE;
}

qerr set_off_remap(t_svgcolor *x, void *, qlong argc, atom *argv) { return set_remap(x, kOff, argc, argv); }
qerr set_mouseover_remap(t_svgcolor *x, void *, qlong argc, atom *argv) {
    return set_remap(x, kMouseOver, argc, argv);
}
qerr set_mousedown_remap(t_svgcolor *x, void *, qlong argc, atom *argv) {
    return set_remap(x, kMouseDown, argc, argv);
}
qerr set_on_remap(t_svgcolor *x, void *, qlong argc, atom *argv) { return set_remap(x, kOn, argc, argv); }

void add_attr(qorclass *c, const char *name, const char *type, size_t offset, method setter = nullptr) {
    class_addattr(c, attr_offset_new(gensym(name), gensym(type), 0, nullptr, setter, qlong(offset)));
}

// The offset names one shared field for all four attributes, because their values really live in
// the tables, where the setter puts them.
void add_remap_attr(qorclass *c, const char *name, method setter) {
    class_addattr(c, attr_offset_array_new(gensym(name), gensym("float64"), 4, 0, nullptr, setter, 0,
                                           qlong(offsetof(t_svgcolor, remap_storage))));
    class_attr_addattr_parse(c, gensym(name), gensym("style"), gensym("symbol"), 0, "rgba");
}

void save(qorclass *c, const char *name) { class_attr_addattr_parse(c, gensym(name), gensym("save"), gensym("long"), 0, "1"); }

} // namespace

void svgcolor_initclass(void) {
    if (g_class)
        return;
    qorclass *c = class_new("svgcolor", as_method(svgcolor_new), as_method(svgcolor_free), sizeof(t_svgcolor),
                            nullptr, ATOM_GIMME, 0);
    // The class pointer stays null after a failure, so a later call tries again.
    if (!c)
        return;
    c->c_flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, 0);
    // These must match the names table_index knows; add_remap silently drops a message it cannot
    // find there.
    for (const char *name : {"remap_global", "remap_mouseover", "remap_mousedown", "remap_on", "remap_off"})
        class_addmethod(c, as_method(add_remap), name, ATOM_GIMME, 0);
    class_addmethod(c, as_method(svgcolor_clear), "clear", ATOM_GIMME, 0);
    class_addmethod(c, as_method(svgcolor_int), "int", ATOM_LONG, 0);
    class_addmethod(c, as_method(svgcolor_pulsate), "pulsate", ATOM_LONG, 0);
    class_addmethod(c, as_method(svgcolor_reload), "reload", 0);
    class_addmethod(c, as_method(svgcolor_dictionary), "dictionary", ATOM_SYM, 0);
    // The ATOM_CANT methods take raw pointers and are meant to be called from code, not by a typed
    // message.
    class_addmethod(c, as_method(svgcolor_getremap), "getremap", ATOM_CANT, 0);
    class_addmethod(c, as_method(svgcolor_getname), "getname", ATOM_CANT, 0);
    class_addmethod(c, as_method(svgcolor_vis), "patcherview_vis", ATOM_CANT, 0);
    class_addmethod(c, as_method(svgcolor_invis), "patcherview_invis", ATOM_CANT, 0);
    class_addmethod(c, as_method(svgcolor_newpatcherview), "newpatcherview", ATOM_CANT, 0);
    class_addmethod(c, as_method(svgcolor_freepatcherview), "freepatcherview", ATOM_CANT, 0);
    class_addmethod(c, as_method(svgcolor_notify), "notify", ATOM_CANT, 0);
    add_attr(c, "filename", "symbol", offsetof(t_svgcolor, filename), as_method(set_filename));
    add_attr(c, "dataname", "symbol", offsetof(t_svgcolor, dataname));
    add_attr(c, "dragrole", "symbol", offsetof(t_svgcolor, dragrole));
    add_attr(c, "dataindex", "long", offsetof(t_svgcolor, dataindex));
    add_attr(c, "togglemode", "char", offsetof(t_svgcolor, togglemode), as_method(set_togglemode));
    add_attr(c, "draggable", "char", offsetof(t_svgcolor, draggable));
    class_attr_addattr_parse(c, gensym("draggable"), gensym("style"), gensym("symbol"), 0, "onoff");
    class_attr_addattr_parse(c, gensym("draggable"), gensym("label"), gensym("symbol"), 0, "Draggable");
    add_attr(c, "freesize", "char", offsetof(t_svgcolor, freesize), as_method(set_freesize));
    add_attr(c, "visible", "char", offsetof(t_svgcolor, visible), as_method(set_visible));
    add_attr(c, "drawcontentarea", "char", offsetof(t_svgcolor, drawcontentarea), as_method(set_drawcontentarea));
    add_attr(c, "bordersize", "long", offsetof(t_svgcolor, bordersize));
    // Runs after the attributes are added, since it marks them by name. The four colour
    // attributes, the border and the remaining flags are not marked.
    for (const char *name : {"filename", "dataname", "dataindex", "togglemode", "draggable"})
        save(c, name);
    add_remap_attr(c, "off_remap", as_method(set_off_remap));
    add_remap_attr(c, "mouseover_remap", as_method(set_mouseover_remap));
    add_remap_attr(c, "mousedown_remap", as_method(set_mousedown_remap));
    add_remap_attr(c, "on_remap", as_method(set_on_remap));
    class_attr_addattr_parse(c, gensym("patching_rect"), gensym("default"), gensym("float64"), 0, "0. 0. 200. 200.");
    class_register(gensym("box"), c);
    g_class = c;
}
