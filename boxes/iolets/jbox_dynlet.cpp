/*
** boxes/iolets/jbox_dynlet.cpp
** Inlets and outlets that change after a box is made: objects that add or
** remove them while the patch runs, and a box holding a subpatcher whose
** inlet and outlet boxes order its elements from left to right.
*/
#include "boxes/iolets/jbox_iolets.h"

#include "core/messaging/inout_internal.h"
#include "patcher/lines/patcher_lines.h"
#include "patcher/notify/patcher_notify.h"
#include "patcher/patchers/patcher_record.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/inout.h"
#include "qor/jbox.h"
#include "qor/linklist.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/systhread.h"

#include <vector>

namespace {

jbox *rec(object *box) { return reinterpret_cast<jbox *>(box); }

object *held_of(object *box) { return rec(box)->b_object ? rec(box)->b_object : box; }

// Every line of the box's patcher that meets the box renumbers its ends.
void renumber_lines(object *box) {
    const jpatcher *p = qor::patcher_record(rec(box)->b_patcher);
    if (!p || !p->p_lines)
        return;
    std::vector<object *> lines;
    for (linklist_element *e = p->p_lines->l_head; e; e = e->next)
        if (e->item)
            lines.push_back(static_cast<object *>(e->item));
    for (object *line : lines)
        jpatchline_updateifconnected_func(line, box);
}

void tell_inletoutlet(object *box) {
    if (object *p = rec(box)->b_patcher)
        jpatcher_boxnotify(p, box, gensym("inletoutlet"));
    jbox_redraw(rec(box));
}

// The one object an inlet or outlet box's attribute holds.
qerr single_object(object *box, const char *name, void **out) {
    if (!box || !out)
        return QERR_GENERIC;
    qlong argc = 0;
    atom *argv = nullptr;
    qerr err = object_attr_getvalueof(box, gensym(name), &argc, &argv);
    const bool one = err == QERR_NONE && argc == 1 && argv->a_type == ATOM_OBJ;
    if (one)
        *out = argv->a_w.w_obj;
    if (argv)
        sysmem_freeptr(argv);
    return one ? QERR_NONE : QERR_GENERIC;
}

// The patching x of the inlet or outlet box inside the held subpatcher
// that stands for the element; elements with none sort last.
double defining_x(object *held, void *element, bool is_outlet) {
    const jpatcher *p = qor::patcher_record(held);
    if (!p || !p->p_boxes)
        return 1e300;
    for (linklist_element *e = p->p_boxes->l_head; e; e = e->next) {
        auto *box = static_cast<object *>(e->item);
        void *found = nullptr;
        if (box && single_object(box, is_outlet ? "outlet" : "inlet", &found) == QERR_NONE &&
            found == element)
            return rec(box)->b_patching_rect[0];
    }
    return 1e300;
}

inlet *next_of(inlet *k) { return k->i_next; }
outlet *next_of(outlet *k) { return k->o_next; }

std::vector<inlet *> inlets_without(inlet *head, void *element) {
    std::vector<inlet *> v;
    for (inlet *k = head; k; k = k->i_next)
        if (k != element)
            v.push_back(k);
    return v;
}

std::vector<outlet *> outlets_without(outlet *head, outlet *element) {
    std::vector<outlet *> v;
    for (outlet *k = head; k; k = k->o_next)
        if (k != element)
            v.push_back(k);
    return v;
}

template <typename T> size_t chain_size(T *head) {
    size_t n = 0;
    for (T *k = head; k; k = next_of(k))
        n++;
    return n;
}

// Before the first element whose defining box lies at or right of its own.
template <typename T> void insert_ordered(std::vector<T *> &v, T *element, object *held,
                                          bool is_outlet) {
    const double x = defining_x(held, element, is_outlet);
    auto at = v.begin();
    while (at != v.end() && defining_x(held, *at, is_outlet) < x)
        ++at;
    v.insert(at, element);
}

} // namespace

extern "C" {

void jbox_dynlet_begin(object *) { critical_enter(nullptr); }

void jbox_dynlet_end(object *box) {
    jbox_dynlet_update(box);
    critical_exit(nullptr);
}

void jbox_dynlet_update(object *box) {
    if (!box)
        return;
    jbox_io(reinterpret_cast<jbox *>(box));
    renumber_lines(box);
    tell_inletoutlet(box);
}

void jbox_inrelink(object *box, void *element) {
    if (!box || !element)
        return;
    object *held = held_of(box);
    inlet *&head = reinterpret_cast<inlet *&>(held->o_inlet);
    // The chain's head keeps the held object's extension: it moves with
    // the head.
    if (!head || qor::is_obex_container(head))
        return;
    hashtab *obex = head->i_obex;
    std::vector<inlet *> v = inlets_without(head, element);
    if (v.size() == chain_size(head))
        return; // not in this chain: nothing to move
    insert_ordered(v, static_cast<inlet *>(element), held, false);
    for (size_t i = 0; i < v.size(); i++) {
        v[i]->i_next = i + 1 < v.size() ? v[i + 1] : nullptr;
        v[i]->i_obex = nullptr;
    }
    head = v.front();
    head->i_obex = obex;
    jbox_io(reinterpret_cast<jbox *>(box));
}

void jbox_outrelink(object *box, outlet *element) {
    if (!box || !element)
        return;
    object *held = held_of(box);
    outlet *&head = reinterpret_cast<outlet *&>(held->o_outlet);
    std::vector<outlet *> v = outlets_without(head, element);
    if (v.size() == chain_size(head))
        return;
    insert_ordered(v, element, held, true);
    for (size_t i = 0; i < v.size(); i++)
        v[i]->o_next = i + 1 < v.size() ? v[i + 1] : nullptr;
    head = v.front();
    jbox_io(reinterpret_cast<jbox *>(box));
}

void jbox_moveinlet(object *box, void *element) {
    if (!box || !element)
        return;
    jbox_inrelink(box, element);
    renumber_lines(box);
    tell_inletoutlet(box);
}

void jbox_moveoutlet(object *box, outlet *element) {
    if (!box || !element)
        return;
    jbox_outrelink(box, element);
    renumber_lines(box);
    tell_inletoutlet(box);
}

void jbox_inlet(object *box, void *element) {
    if (!box)
        return;
    jbox_io(reinterpret_cast<jbox *>(box));
    jbox_moveinlet(box, element);
}

void jbox_outlet(object *box, outlet *element) {
    if (!box)
        return;
    jbox_io(reinterpret_cast<jbox *>(box));
    jbox_moveoutlet(box, element);
}

qerr jinlet_get_inlet(object *box, void **element) {
    return single_object(box, "inlet", element);
}

qerr joutlet_get_outlet(object *box, outlet **element) {
    return single_object(box, "outlet", reinterpret_cast<void **>(element));
}

void jbox_swapme(object *box, object *replacement) {
    object *p = box ? rec(box)->b_patcher : nullptr;
    if (!p || !replacement)
        return;
    atom a[2];
    atom_setobj(a, replacement);
    atom_setobj(a + 1, box);
    object_method_typed(p, gensym("replace"), 2, a, nullptr);
}

} // extern "C"
