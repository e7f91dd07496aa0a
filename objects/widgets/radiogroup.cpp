/*
** objects/widgets/radiogroup.cpp
** The least "radiogroup" box: "size" items stacked downwards, radio
** buttons ("itemtype" 0: the value is the chosen item) or check boxes
** ("itemtype" 1: the value holds a bit an item). "set" changes the value
** quietly, "getvalueof" answers it; a click or "int" sends it out and
** tells the listeners "modified". Made only while no class of that name
** exists, so an external of that name wins.
*/
#include "objects/objects_entries.h"
#include "objects/widgets/least_box.h"
#include "objects/widgets/widget_attrs.h"

#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/inout.h"
#include "qor/legacy.h"
#include "qor/message.h"
#include "qor/sysmem.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {

// Keeps a single number and shows it as a column of items, where "itemtype" decides whether that
// number is an index or a set of bits. A click is turned into a new value and takes the same path
// as an "int" message: radiogroup_int stores it through radiogroup_set, sends it out and then
// notifies. Painting and clicking both divide the box by the same item height, so the two must
// change together. The jbox has to remain the first member, since init casts the jbox pointer to a
// RadioGroup.
struct RadioGroup {
    jbox b;
    outlet *out;
    qlong value;
    qlong itemtype;
    qlong size;
    qlong itemheight;
    jrgba bgcolor;
    jrgba activecolor;
    jrgba elementcolor;
};

constexpr qlong kFlags = JBOX_DRAWFIRSTIN | JBOX_NODRAWBOX | JBOX_GROWBOTH;

qorclass *g_class = nullptr;
std::once_flag g_once;

void init(jbox *b) {
    auto *x = reinterpret_cast<RadioGroup *>(b);
    x->out = intout(x);
    x->size = 2;
    x->itemheight = 16;
    x->bgcolor = {0.93, 0.93, 0.93, 1};
    x->activecolor = {0.2, 0.2, 0.2, 1};
    x->elementcolor = {0.55, 0.55, 0.55, 1};
}

void *radiogroup_new(symbol *, qlong argc, atom *argv) {
    return qor::box_from_dictionary(g_class, kFlags, argc, argv, init);
}

void radiogroup_free(RadioGroup *x) { jbox_free(&x->b); }

// The value is stored as it comes, with no check against "size". In radio mode a value that
// matches no index, such as -1, simply lights no item.
void radiogroup_set(RadioGroup *x, qlong v) {
    x->value = v;
    jbox_redraw(&x->b);
}

// The value is stored before it is sent, so whatever the outlet or the notification sets off
// already finds the new one through getvalueof.
void radiogroup_int(RadioGroup *x, qlong v) {
    radiogroup_set(x, v);
    outlet_int(x->out, x->value);
    object_notify(x, gensym("modified"), nullptr);
}

// Fills the caller's array when it has room for one atom and otherwise allocates one, to which the
// box keeps no pointer. If the allocation fails, the count is left as it was.
qerr radiogroup_getvalueof(RadioGroup *x, qlong *argc, atom **argv) {
    if (!argc || !argv)
        return QERR_GENERIC;
    if (!*argv || *argc < 1) {
        *argv = static_cast<atom *>(sysmem_newptr(sizeof(atom)));
        if (!*argv)
            return QERR_OUTOFMEM;
    }
    *argc = 1;
    atom_setlong(*argv, x->value);
    return QERR_NONE;
}

// In check box mode only bits 0 to 62 are used, which keeps the sign bit out of it; an item from
// index 63 on reads as off. A value of 5 lights items 0 and 2.
bool item_on(const RadioGroup *x, qlong i) {
    return x->itemtype == 1 ? (i < 63 && ((x->value >> i) & 1)) : x->value == i;
}

void radiogroup_mousedown(RadioGroup *x, object *, qpt pt, qlong) {
    // floor matters above the box: at y = -3 with a height of 16 it gives -1, which is turned away
    // below, where a plain cast would give item 0. The height is held to at least 1 to avoid
    // dividing by zero.
    const qlong i = qlong(std::floor(pt.y / double(std::max<qlong>(x->itemheight, 1))));
    if (i < 0 || i >= x->size)
        return;
    // The exclusive or flips one bit and leaves the others: a click on item 1 turns 5 into 7, and
    // a second click turns it back. In radio mode a click on the item already chosen sends its
    // index again.
    radiogroup_int(x, x->itemtype == 1 ? (i < 63 ? x->value ^ (qlong(1) << i) : x->value) : i);
}

void radiogroup_paint(RadioGroup *x, object *view) {
    qrect r{};
    t_jgraphics *g = qor::widgets::painting(&x->b.b_ob, view, r);
    if (!g)
        return;
    jgraphics_set_source_jrgba(g, &x->bgcolor);
    jgraphics_rectangle(g, 0, 0, r.width, r.height);
    jgraphics_fill(g);
    const double h = double(std::max<qlong>(x->itemheight, 1));
    // The mark is at most 12 pixels and centred in its row: with a height of 16 it starts at 2 in
    // the first row and at 18 in the second.
    const double d = std::min(h - 4, 12.0);
    // Rows that would start below the bottom edge are not drawn.
    for (qlong i = 0; i < x->size && i * h < r.height; i++) {
        const double top = i * h + (h - d) / 2;
        if (x->itemtype == 1)
            jgraphics_rectangle(g, 2, top, d, d);
        else
            jgraphics_ellipse(g, 2, top, d, d);
        jgraphics_set_source_jrgba(g, &x->elementcolor);
        jgraphics_set_line_width(g, 1);
        jgraphics_stroke(g);
        if (!item_on(x, i))
            continue;
        // The filled part sits 2 pixels inside the outline on each side, so a 12 pixel mark gets
        // an 8 pixel centre.
        if (x->itemtype == 1)
            jgraphics_rectangle(g, 4, top + 2, d - 4, d - 4);
        else
            jgraphics_ellipse(g, 4, top + 2, d - 4, d - 4);
        jgraphics_set_source_jrgba(g, &x->activecolor);
        jgraphics_fill(g);
    }
}

void make_class() {
    qorclass *c = qor::least_box_class("radiogroup", qor::as_method(radiogroup_new),
                                       qor::as_method(radiogroup_free), sizeof(RadioGroup), kFlags);
    if (!c)
        return;
    class_addmethod(c, qor::as_method(radiogroup_int), "int", ATOM_LONG, 0);
    class_addmethod(c, qor::as_method(radiogroup_set), "set", ATOM_LONG, 0);
    class_addmethod(c, qor::as_method(radiogroup_getvalueof), "getvalueof", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(radiogroup_paint), "paint", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(radiogroup_mousedown), "mousedown", ATOM_CANT, 0);
    qor::widgets::add_number(c, "itemtype", "long", offsetof(RadioGroup, itemtype));
    qor::widgets::add_number(c, "size", "long", offsetof(RadioGroup, size));
    qor::widgets::add_number(c, "itemheight", "long", offsetof(RadioGroup, itemheight));
    qor::widgets::add_rgba(c, "bgcolor", offsetof(RadioGroup, bgcolor));
    qor::widgets::add_rgba(c, "activecolor", offsetof(RadioGroup, activecolor));
    qor::widgets::add_rgba(c, "elementcolor", offsetof(RadioGroup, elementcolor));
    class_register(gensym("box"), c);
    // radiogroup_new reads g_class, so it is set only once the class is complete and registered.
    g_class = c;
}

} // namespace

void radiogroup_initclass(void) { std::call_once(g_once, make_class); }
