/*
** patcher/controller/controller_zorder.cpp
** The stacking order of boxes as an undoable edit: bringing to the front,
** sending to the back, one step forward or backward, and in or out of
** the background. The undo is "setzorder", which names for each box the
** box that stood in front of it, so the exact order comes back.
*/
#include "patcher/controller/controller_edits.h"
#include "patcher/controller/controller_record.h"

#include "core/classes/class_record.h"
#include "patcher/patchers/patcher_internal.h"
#include "patcher/patchers/patcher_object.h"
#include "patcher/patchers/patcher_record.h"

#include "qor/atom.h"
#include "qor/class.h"
#include "qor/jbox.h"
#include "qor/linklist.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"

namespace {

void *as_result(qlong v) { return reinterpret_cast<void *>(v); }

// The box in front of this one (the patcher's list runs from the front).
object *box_in_front(jpatcher *x, object *box) {
    for (linklist_element *e = x->p_boxes ? x->p_boxes->l_head : nullptr; e; e = e->next)
        if (e->item == box)
            return e->prev ? static_cast<object *>(e->prev->item) : nullptr;
    return nullptr;
}

// Puts the box just behind front, or at the very front for none.
void order_behind(jpatcher *x, object *box, object *front) {
    if (front == box || !qor::patcher_movebox(x, box, front, true))
        qor::patcher_movebox(x, box, nullptr, true);
}

void *setzorder_msg(object *c, symbol *, qlong argc, atom *argv) {
    jpatchercontroller *x = qor::controller_record(c);
    jpatcher *p = x ? qor::patcher_record(x->c_patcher) : nullptr;
    if (!p || argc % 2)
        return as_result(-1);
    // Each pass may move a box that an earlier pair placed; stop when one
    // pass changes nothing (a pass per box is enough).
    for (qlong pass = 0; pass <= argc / 2; pass++) {
        bool changed = false;
        for (qlong i = 0; i + 1 < argc; i += 2) {
            object *box = jpatcher_getboxfromid(x->c_patcher, atom_getsym(argv + i));
            symbol *named = atom_getsym(argv + i + 1);
            object *front = named && named->name[0] ? jpatcher_getboxfromid(x->c_patcher, named)
                                                    : nullptr;
            if (!box || box_in_front(p, box) == front)
                continue;
            order_behind(p, box, front);
            changed = true;
        }
        if (!changed)
            break;
    }
    return nullptr;
}

struct ZorderCommand {
    const char *message;
    const char *command;
};

constexpr ZorderCommand kCommands[] = {
    {"bringtofront", "bfront"}, {"sendtoback", "back"},      {"bringforward", "forward"},
    {"sendbackward", "backward"}, {"includebg", "includebg"}, {"excludebg", "excludebg"},
};

void *zorder_msg(object *c, symbol *s, qlong argc, atom *argv) {
    for (const ZorderCommand &k : kCommands)
        if (s == gensym(k.message)) {
            bool bg = s == gensym("includebg") || s == gensym("excludebg");
            return as_result(jpatchercontroller_modifyzorder_imp(
                c, gensym(k.command), s, bg ? gensym("background") : nullptr, argc, argv));
        }
    return as_result(-1);
}

} // namespace

extern "C" {

qerr jpatchercontroller_savezorders(object *c, invocation_list *list, qlong count, atom *boxes) {
    jpatchercontroller *x = qor::controller_record(c);
    jpatcher *p = x ? qor::patcher_record(x->c_patcher) : nullptr;
    undoable_command *open = jpatchercontroller_opencommand(c);
    if (!p || !open)
        return -1;
    std::vector<atom> pairs;
    for (object *box : qor::controller_resolve(c, count, boxes)) {
        object *front = box_in_front(p, box);
        atom a[2];
        atom_setsym(a, jbox_get_id(box));
        atom_setsym(a + 1, front ? jbox_get_id(front) : gensym(""));
        pairs.insert(pairs.end(), a, a + 2);
    }
    if (pairs.empty())
        return -1;
    invocation *i = qor::controller_invocation(c, "setzorder", pairs);
    undoable_command_add_invocation(open, list ? list : open->c_undo, UNDO_ADD_BYLIST, i, nullptr,
                                    nullptr);
    return 0;
}

qerr jpatchercontroller_modifyzorder_imp(object *c, symbol *command, symbol *message,
                                         symbol *attr, qlong count, atom *boxes) {
    jpatchercontroller *x = qor::controller_record(c);
    std::vector<object *> found = qor::controller_resolve(c, count, boxes);
    if (!x || found.empty())
        return -1;
    std::vector<atom> atoms(found.size());
    for (size_t i = 0; i < found.size(); i++)
        atom_setobj(&atoms[i], found[i]);
    if (qor::controller_replaying(c)) {
        object_method_typed(x->c_patcher, message, qlong(atoms.size()), atoms.data(), nullptr);
        return 0;
    }
    qor::EditTransaction t(c, nullptr, command, true);
    jpatchercontroller_savezorders(c, nullptr, qlong(atoms.size()), atoms.data());
    std::vector<atom> monikers = qor::controller_monikers(c, found);
    qor::controller_record_do(c, qor::controller_invocation(c, message->name, monikers));
    if (attr)
        jpatchercontroller_saveattr(c, 0, qlong(atoms.size()), atoms.data(), attr);
    object_method_typed(x->c_patcher, message, qlong(atoms.size()), atoms.data(), nullptr);
    return 0;
}

} // extern "C"

namespace qor {

void controller_zorder_addmethods(qorclass *c) {
    class_addmethod(c, as_method(setzorder_msg), "setzorder", ATOM_GIMME, 0);
    for (const ZorderCommand &k : kCommands)
        class_addmethod(c, as_method(zorder_msg), k.message, ATOM_GIMME, 0);
}

} // namespace qor
