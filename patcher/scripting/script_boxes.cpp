/*
** patcher/scripting/script_boxes.cpp
** What scripting does to boxes it finds by name: naming a box by class
** and text or by count, forcing a name, sending to a box or its object,
** and moving, sizing, hiding and reordering it.
*/
#include "patcher/scripting/patcher_scripting.h"

#include "patcher/patchers/patcher_internal.h"
#include "patcher/patchers/patcher_object.h"
#include "patcher/patchers/patchers_hooks.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/binbuf.h"
#include "qor/linklist.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstring>

using namespace qor;

namespace {

// Finds boxes by walking the patcher's box list and changes them through their attributes.
// Searches compare the class of the object inside the box, and matching by text builds a temporary
// copy of the saved text for each candidate. Moves and resizes read the whole patching rectangle,
// change part of it and write it back. Reordering keeps background boxes as one group at the start
// of the list, so front and back are relative to the box's own group.
symbol *sym(const char *text) { return gensym(text); }

// The box's saved text as a new atombuf, null when it keeps none.
atombuf *saved_text(object *box) {
    void (*savedtext)(object *, qlong *, atom **) = patchers_hooks().box_savedtext;
    qlong n = 0;
    atom *v = nullptr;
    if (savedtext)
        savedtext(box, &n, &v);
    // The caller owns the result and frees it with atombuf_free.
    return n > 0 && v ? atombuf_new(n, v) : nullptr;
}

bool of_class(object *box, symbol *classname) {
    return object_classname(script_boxobject(box)) == classname;
}

struct ClassMatch {
    qlong argc;
    atom *argv;
};

struct NthMatch {
    symbol *classname;
    qlong remaining;
};

// Background boxes sit at the start of the box list, the rest after them;
// the box being moved is not counted.
object *last_background(jpatcher *x, object *moving) {
    object *last = nullptr;
    for (linklist_element *e = x->p_boxes->l_head; e; e = e->next)
        if (e->item == moving || !e->item)
            continue;
        else if (object_attr_getlong(e->item, sym("background")))
            last = static_cast<object *>(e->item);
        else
            break;
    return last;
}

void move_box(jpatcher *x, object *box, bool tofront) {
    if (!x->p_boxes || !patcher_holdsbox(x, box))
        return;
    const bool background = object_attr_getlong(box, sym("background")) != 0;
    // Two cases meet at the border between the groups: a background box going to the front and an
    // ordinary one going to the back. Both land just after the last background box. The other two
    // go to an end of the list and need no anchor.
    if (tofront == background)
        patcher_movebox(x, box, last_background(x, box), true);
    else
        patcher_movebox(x, box, nullptr, !tofront);
    object_attr_touch(box, sym("patching_rect"));
}

void rect_of(object *box, double r[4]) {
    // Zeroed first, so a box whose attribute cannot be read yields an empty rectangle rather than
    // stray values. The order is left, top, width, height.
    r[0] = r[1] = r[2] = r[3] = 0;
    object_attr_getdouble_array(box, sym("patching_rect"), 4, r);
}

void set_rect(object *box, const double r[4]) {
    object_attr_setdouble_array(box, sym("patching_rect"), 4, const_cast<double *>(r));
}

} // namespace

extern "C" {

qlong jpatcher_atombuf_match(void *buffer, qlong argc, atom *argv) {
    auto *ab = static_cast<atombuf *>(buffer);
    if (!ab || ab->a_argc != argc)
        return 0;
    for (qlong i = 0; i < argc; i++) {
        const atom &a = ab->a_argv[i], &b = argv[i];
        // Types are compared before values, so the int 1 does not match the float 1.0.
        if (a.a_type != b.a_type)
            return 0;
        // Compares raw bits: symbols match by pointer, and 0.0 differs from -0.0.
        if (std::memcmp(&a.a_w, &b.a_w, sizeof(a.a_w)) != 0)
            return 0;
    }
    return 1;
}

object *jpatcher_classintobox(object *p, qlong argc, atom *argv) {
    jpatcher *x = patcher_record(p);
    if (!x || argc < 1 || argv[0].a_type != ATOM_SYM || !x->p_boxes)
        return nullptr;
    ClassMatch m = {argc, argv};
    for (linklist_element *e = x->p_boxes->l_head; e; e = e->next) {
        auto *box = static_cast<object *>(e->item);
        // The cheap class test spares other boxes the building of their saved text. The class word
        // is also part of the match that follows, as argv is compared from its first atom.
        if (!box || !of_class(box, argv[0].a_w.w_sym))
            continue;
        atombuf *text = saved_text(box);
        const bool same = text && jpatcher_atombuf_match(text, m.argc, m.argv);
        if (text)
            atombuf_free(text);
        if (same)
            return box;
    }
    return nullptr;
}

object *jpatcher_nthintobox(object *p, qlong, atom *argv) {
    jpatcher *x = patcher_record(p);
    if (!x || !argv || argv[0].a_type != ATOM_SYM || !x->p_boxes)
        return nullptr;
    // The count is not checked here, so argv must hold at least two atoms.
    NthMatch m = {argv[0].a_w.w_sym, atom_getlong(argv + 1)};
    if (m.remaining < 1)
        return nullptr;
    // Only boxes of the class lower the counter, as the class test comes first. With N = 2 the
    // first match leaves 1 and the second reaches 0 and is returned.
    for (linklist_element *e = x->p_boxes->l_head; e; e = e->next)
        if (e->item && of_class(static_cast<object *>(e->item), m.classname) && --m.remaining == 0)
            return static_cast<object *>(e->item);
    return nullptr;
}

void jpatcher_forceboxname(object *p, object *box, symbol *name) {
    if (!patcher_record(p) || !box || !name)
        return;
    object *holder = script_namedbox(p, name);
    // The old holder gives up the name before box takes it, so two boxes are not given the same
    // name at once. A box that already has the name is not cleared.
    if (holder && holder != box)
        object_attr_setsym(holder, sym("varname"), sym(""));
    object_attr_setsym(box, sym("varname"), name);
}

void jpatcher_sendmessage(object *receiver, qlong argc, atom *argv) {
    if (!receiver || argc < 1 || !argv)
        return;
    switch (argv[0].a_type) {
    case ATOM_SYM:
        // The selector is not passed as an argument: set 5 sends "set" with one atom, while 5 7
        // below sends "list" with both.
        object_method_typed(receiver, argv[0].a_w.w_sym, argc - 1, argv + 1, nullptr);
        break;
    case ATOM_LONG:
        object_method_typed(receiver, argc == 1 ? sym("int") : sym("list"), argc, argv, nullptr);
        break;
    case ATOM_FLOAT:
        object_method_typed(receiver, argc == 1 ? sym("float") : sym("list"), argc, argv, nullptr);
        break;
    default:
        break;
    }
}

} // extern "C"

namespace qor {

void script_movebox(object *box, double left, double top) {
    double r[4];
    // Reads the present rectangle so that width and height survive the write.
    rect_of(box, r);
    r[0] = left;
    r[1] = top;
    set_rect(box, r);
}

void script_offsetbox(object *box, double dx, double dy) {
    double r[4];
    rect_of(box, r);
    script_movebox(box, r[0] + dx, r[1] + dy);
}

void script_sizebox(object *box, double width, double height) {
    double r[4];
    rect_of(box, r);
    r[2] = width;
    r[3] = height;
    set_rect(box, r);
}

void script_offsetfrom(object *box, object *from, qlong corner, double dx, double dy) {
    double r[4];
    rect_of(from, r);
    // Any nonzero corner means bottom right. From a box at 10, 20 sized 100 by 22, with dx 5 and
    // dy 0, the new top left is 115, 42.
    double left = corner ? r[0] + r[2] : r[0];
    double top = corner ? r[1] + r[3] : r[1];
    script_movebox(box, left + dx, top + dy);
}

void script_reorder(object *p, object *box, bool tofront) {
    if (jpatcher *x = patcher_record(p))
        move_box(x, box, tofront);
}

} // namespace qor
