/*
** patcher/controller/controller_groups.cpp
** Box groups as undoable edits, made on the patcher's first view:
** creating, deleting, appending to and removing from a group. A group
** operation that fails abandons its transaction, so no empty or half step
** reaches the undo stack.
*/
#include "patcher/controller/controller_edits.h"
#include "patcher/controller/controller_record.h"

#include "core/classes/class_record.h"
#include "patcher/patcher_services.h"

#include "qor/atom.h"
#include "qor/class.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

namespace {

void *as_result(qlong v) { return reinterpret_cast<void *>(v); }

// Wraps the pointers in order, one atom per object, for messages that take an atom array.
std::vector<atom> as_atoms(const std::vector<object *> &objects) {
    std::vector<atom> out(objects.size());
    for (size_t i = 0; i < objects.size(); i++)
        atom_setobj(&out[i], objects[i]);
    return out;
}

// Null when c has no controller record; ask_view turns a null view into -1, so callers need no
// check of their own.
object *first_view(object *c) {
    jpatchercontroller *x = qor::controller_record(c);
    return x ? jpatcher_get_firstview(x->c_patcher) : nullptr;
}

// Stores one invocation that names all the boxes by moniker. No match or key function is passed,
// unlike for rectangles.
void record(object *c, const char *message, const std::vector<object *> &boxes, bool todo) {
    std::vector<atom> monikers = qor::controller_monikers(c, boxes);
    invocation *i = qor::controller_invocation(c, message, monikers);
    if (todo)
        qor::controller_record_do(c, i);
    else
        qor::controller_record_undo(c, i);
}

// Sends a group message with the boxes to the view; the boxes it reports
// (added or removed) land in *out when asked.
qerr ask_view(object *view, const char *message, const std::vector<object *> &boxes,
              std::vector<object *> *out) {
    // A view that does not know the message counts as a failure, which makes group_edit abandon
    // the transaction.
    if (!view || !object_getmethod(view, gensym(message)))
        return -1;
    std::vector<atom> atoms = as_atoms(boxes);
    qlong n = 0;
    atom *reported = nullptr;
    // The count is widened to pointer size to travel as a message argument, and the status comes
    // back in the returned pointer. Null out pointers tell the view that no report is wanted.
    auto err = qerr(reinterpret_cast<qlong>(
        object_method(view, gensym(message), reinterpret_cast<void *>(qlong(atoms.size())),
                      atoms.data(), out ? &n : nullptr, out ? &reported : nullptr)));
    if (out)
        for (qlong i = 0; i < n; i++)
            out->push_back(static_cast<object *>(atom_getobj(reported + i)));
    // The reported array is freed here, after its objects were copied to out; the boxes themselves
    // are not touched.
    if (reported)
        sysmem_freeptr(reported);
    return err;
}

template <typename Edit>
qerr group_edit(object *c, const char *key, qlong count, atom *atoms, size_t least, Edit edit) {
    // The minimum applies to the boxes that resolve, not to the atoms passed in: three atoms of
    // which one resolves fail a minimum of 2. This is checked before the transaction opens, so a
    // refusal leaves nothing to abandon.
    std::vector<object *> boxes = qor::controller_resolve(c, count, atoms);
    if (!qor::controller_record(c) || boxes.size() < least)
        return -1;
    qor::EditTransaction t(c, gensym(key));
    // The edit learns whether the transaction opened, and records its steps only then; the change
    // to the view is made either way.
    qerr err = edit(boxes, t.opened());
    if (err != 0)
        t.abandon();
    return err;
}

// The four handlers pass their atoms straight to the public functions, so a message and a direct
// call take the same path and give the same status.
void *create_msg(object *c, symbol *, qlong argc, atom *argv) {
    return as_result(jpatchercontroller_jboxgroup_create(c, argc, argv));
}
void *delete_msg(object *c, symbol *, qlong argc, atom *argv) {
    return as_result(jpatchercontroller_jboxgroup_delete(c, argc, argv));
}
void *append_msg(object *c, symbol *, qlong argc, atom *argv) {
    return as_result(jpatchercontroller_jboxgroup_append(c, argc, argv));
}
void *remove_msg(object *c, symbol *, qlong argc, atom *argv) {
    return as_result(jpatchercontroller_jboxgroup_remove(c, argc, argv));
}

} // namespace

extern "C" {

// Both directions are known beforehand, since the undo names the same boxes, so they are recorded
// before the view is asked. If the view then fails, group_edit abandons the transaction with these
// records in it.
qerr jpatchercontroller_jboxgroup_create(object *c, qlong count, atom *boxes) {
    return group_edit(c, "boxgroup_create", count, boxes, 2, [&](auto &found, bool rec) {
        if (rec) {
            record(c, "boxgroup_create", found, true);
            record(c, "boxgroup_delete", found, false);
        }
        return ask_view(first_view(c), "creategroup_withboxes", found, nullptr);
    });
}

qerr jpatchercontroller_jboxgroup_delete(object *c, qlong count, atom *boxes) {
    return group_edit(c, "boxgroup_delete", count, boxes, 1, [&](auto &found, bool rec) {
        if (rec) {
            record(c, "boxgroup_delete", found, true);
            record(c, "boxgroup_create", found, false);
        }
        // Sends the same view message as jpatchercontroller_jboxgroup_remove, but asks for no
        // report, because its undo is a "boxgroup_create" of the boxes given.
        return ask_view(first_view(c), "removefromgroup_withboxes", found, nullptr);
    });
}

// Asks the view before recording, because the undo depends on which boxes really joined. Given A,
// B and C with A already a member, the view reports B and C: the do side appends all three, the
// undo side removes B and C, and A stays.
qerr jpatchercontroller_jboxgroup_append(object *c, qlong count, atom *boxes) {
    return group_edit(c, "boxgroup_append", count, boxes, 2, [&](auto &found, bool rec) {
        std::vector<object *> added;
        qerr err = ask_view(first_view(c), "appendtogroup_withboxes", found, &added);
        // An append that adds no box is turned into a failure, so it leaves no step that would
        // undo nothing.
        if (err == 0 && added.empty())
            err = -1;
        if (err == 0 && rec) {
            record(c, "boxgroup_append", found, true);
            record(c, "boxgroup_remove", added, false);
        }
        return err;
    });
}

// Like the append, it runs first and records afterwards: the undo side names the boxes the view
// reports as removed, not all those given.
qerr jpatchercontroller_jboxgroup_remove(object *c, qlong count, atom *boxes) {
    return group_edit(c, "boxgroup_remove", count, boxes, 1, [&](auto &found, bool rec) {
        std::vector<object *> removed;
        qerr err = ask_view(first_view(c), "removefromgroup_withboxes", found, &removed);
        if (err == 0 && rec) {
            record(c, "boxgroup_remove", found, true);
            if (!removed.empty())
                record(c, "boxgroup_append", removed, false);
        }
        return err;
    });
}

} // extern "C"

namespace qor {

// These names are the same strings that record writes into its invocations, so a name changed here
// must change there as well.
void controller_groups_addmethods(qorclass *c) {
    class_addmethod(c, as_method(create_msg), "boxgroup_create", ATOM_GIMME, 0);
    class_addmethod(c, as_method(delete_msg), "boxgroup_delete", ATOM_GIMME, 0);
    class_addmethod(c, as_method(append_msg), "boxgroup_append", ATOM_GIMME, 0);
    class_addmethod(c, as_method(remove_msg), "boxgroup_remove", ATOM_GIMME, 0);
}

} // namespace qor
