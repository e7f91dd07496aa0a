/*
** patcher/controller/patcher_controller.cpp
** The editing controller's class and life: made with its patcher, it owns
** the undo manager, answers the undo and redo questions of menus and
** views, keeps the settings the edit operations read, and deletes the
** patcher's undo log when it goes.
*/
#include "patcher/controller/controller_edits.h"
#include "patcher/controller/controller_record.h"

#include "patcher/notify/patcher_notify.h"

#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cassert>
#include <mutex>

namespace {

// Stays null until make_class has registered the class, and stays null for good if class_new
// fails, because the once flag is spent by then. controller_record and jpatchercontroller_new both
// test it, so after a failure no controller is made or recognised.
qorclass *g_class = nullptr;
std::once_flag g_once;

// Takes the count and the pointer by reference so that they are reset together. A second call on
// the same pair finds null and 0 and frees nothing.
void free_atoms(qlong &count, atom *&atoms) {
    if (atoms)
        sysmem_freeptr(atoms);
    atoms = nullptr;
    count = 0;
}

// The dependency edits of the atom-list family change nothing here: the
// patcher's "dependency" message reaches its list without an undo step.
void *dependency_refused(object *, symbol *, qlong, atom *) {
    return reinterpret_cast<void *>(qlong(QERR_GENERIC));
}

void make_class() {
    using qor::as_method;
    // The undo manager's class comes first, since each controller makes an undo manager in
    // jpatchercontroller_new.
    undomanager_initclass();
    qorclass *c = class_new("jpatchercontroller", nullptr, as_method(jpatchercontroller_free),
                            sizeof(jpatchercontroller), nullptr, 0);
    if (!c)
        return;
    struct {
        const char *name;
        method fn;
    } direct[] = {
        {"begintransaction", as_method(jpatchercontroller_begintransaction)},
        {"endtransaction", as_method(jpatchercontroller_endtransaction)},
        {"canceltransaction", as_method(jpatchercontroller_canceltransaction)},
        {"canundo", as_method(jpatchercontroller_canundo)},
        {"canredo", as_method(jpatchercontroller_canredo)},
        {"topundoname", as_method(jpatchercontroller_topundoname)},
        {"topredoname", as_method(jpatchercontroller_topredoname)},
        {"topserialnumber", as_method(jpatchercontroller_topserialnumber)},
        {"topundocategory", as_method(jpatchercontroller_topundocategory)},
        {"topredocategory", as_method(jpatchercontroller_topredocategory)},
        {"undo", as_method(jpatchercontroller_undo)},
        {"redo", as_method(jpatchercontroller_redo)},
        {"createobject", as_method(jpatchercontroller_createobject)},
        {"connectobjects", as_method(jpatchercontroller_connectobjects)},
    };
    for (auto &one : direct)
        class_addmethod(c, one.fn, one.name, ATOM_CANT, 0);
    // Kept out of the table above because its one qlong argument is declared as ATOM_LONG, where
    // the table's methods share ATOM_CANT.
    class_addmethod(c, as_method(jpatchercontroller_disableoffset), "disableoffset", ATOM_LONG, 0);
    for (const char *name :
         {"adddependency", "setdependency", "removedependency", "restoredependencies"})
        class_addmethod(c, as_method(dependency_refused), name, ATOM_GIMME, 0);
    // This runs while g_class is still null, so it has to work on c itself: controller_record
    // would answer null for any object at this point.
    jpatchercontroller_edits_initclass(c);
    class_register(gensym("nobox"), c);
    g_class = c;
}

} // namespace

namespace qor {

// The gate that the controller functions here pass through. It compares the class name, so null or
// an object of another class gives null and the caller does nothing or answers 0. The cast holds
// only while c_ob is the first member of jpatchercontroller, as jpatchercontroller_new hands out
// the address of c_ob.
jpatchercontroller *controller_record(object *c) {
    return c && g_class && object_classname(c) == gensym("jpatchercontroller")
               ? reinterpret_cast<jpatchercontroller *>(c)
               : nullptr;
}

qlong undomanager_record(object *controller) {
    jpatchercontroller *x = controller_record(controller);
    if (!x)
        return 0;
    // The command has an empty name. The serial number is read after the push, so the answer is
    // the number with this command already on the manager.
    undomanager_pushundoablecommand(x->c_undo, undoable_command_new(""));
    return undomanager_topserialnumber(x->c_undo);
}

} // namespace qor

extern "C" {

void jpatchercontroller_initclass(void) { std::call_once(g_once, make_class); }

object *jpatchercontroller_new(object *patcher) {
    jpatchercontroller_initclass();
    if (!g_class)
        return nullptr;
    auto *x = static_cast<jpatchercontroller *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    // The patcher is borrowed: jpatchercontroller_free leaves it alone.
    x->c_patcher = patcher;
    x->c_undo = undomanager_new(&x->c_ob);
    // Without an undo manager the half-made controller is freed again. jpatchercontroller_free,
    // the class's free method, then meets a null c_undo and needs the fields not yet set to be
    // null as well.
    if (!x->c_undo) {
        object_free(x);
        return nullptr;
    }
    return &x->c_ob;
}

// Frees what the controller owns, in an order that matters: kept objects first, then saved
// selections, then the log file, and the undo manager last. c_patcher and c_view are not freed, as
// they belong to others.
void jpatchercontroller_free(object *c) {
    jpatchercontroller *x = qor::controller_record(c);
    if (!x)
        return;
    if (x->c_open)
        object_free(x->c_open);
    if (x->c_savedbox)
        object_free(x->c_savedbox);
    if (x->c_savedtext)
        object_free(x->c_savedtext);
    // The record is still used by the calls below, so the freed pointers are cleared before those
    // run.
    x->c_open = x->c_savedbox = x->c_savedtext = nullptr;
    jpatchercontroller_freesavedselections(&x->c_ob);
    // A patcher closed normally leaves no log behind.
    jpatchercontroller_deletelogfile(&x->c_ob, 0);
    // Freed after the log file is deleted, so that jpatchercontroller_undomanager still answers a
    // live manager during that step.
    if (x->c_undo)
        object_free(x->c_undo);
    x->c_undo = nullptr;
}

qlong jpatchercontroller_topserial(object *controller) {
    return jpatchercontroller_topserialnumber(controller);
}

// Null for anything but a controller. The undo and redo questions below pass the answer straight
// on to the undo manager's functions, null included.
undomanager *jpatchercontroller_undomanager(object *c) {
    jpatchercontroller *x = qor::controller_record(c);
    return x ? x->c_undo : nullptr;
}

qlong jpatchercontroller_canundo(object *c) {
    return undomanager_canundo(jpatchercontroller_undomanager(c));
}

qlong jpatchercontroller_canredo(object *c) {
    return undomanager_canredo(jpatchercontroller_undomanager(c));
}

const char *jpatchercontroller_topundoname(object *c) {
    return undomanager_topundoname(jpatchercontroller_undomanager(c));
}

const char *jpatchercontroller_topredoname(object *c) {
    return undomanager_topredoname(jpatchercontroller_undomanager(c));
}

symbol *jpatchercontroller_topundocategory(object *c) {
    return undomanager_topundocategory(jpatchercontroller_undomanager(c));
}

symbol *jpatchercontroller_topredocategory(object *c) {
    return undomanager_topredocategory(jpatchercontroller_undomanager(c));
}

qlong jpatchercontroller_topserialnumber(object *c) {
    return undomanager_topserialnumber(jpatchercontroller_undomanager(c));
}

// The view is only remembered, never freed here. With a null view
// jpatchercontroller_saveselections has nothing to read and leaves the saved selections empty.
void jpatchercontroller_setpatcherview(object *c, object *view) {
    if (jpatchercontroller *x = qor::controller_record(c))
        x->c_view = view;
}

void jpatchercontroller_setautoeditnextbox(object *c) {
    if (jpatchercontroller *x = qor::controller_record(c))
        x->c_autoeditnextbox = 1;
}

void jpatchercontroller_setkeepnewobjects(object *c, qlong flag) {
    if (jpatchercontroller *x = qor::controller_record(c))
        x->c_keepnewobjects = flag;
}

// Answers the former value so that callers can nest. If the flag is 1 and an inner caller sets 1,
// it gets 1 back; handing that 1 in again afterwards leaves the outer setting in force.
qlong jpatchercontroller_disableoffset(object *c, qlong flag) {
    jpatchercontroller *x = qor::controller_record(c);
    if (!x)
        return 0;
    qlong previous = x->c_offsetdisabled;
    x->c_offsetdisabled = flag;
    return previous;
}

void jpatchercontroller_freesavedselections(object *c) {
    jpatchercontroller *x = qor::controller_record(c);
    if (!x)
        return;
    free_atoms(x->c_savedboxcount, x->c_savedboxes);
    free_atoms(x->c_savedlinecount, x->c_savedlines);
}

void jpatchercontroller_saveselections(object *c) {
    jpatchercontroller *x = qor::controller_record(c);
    if (!x)
        return;
    // The old atoms go first, because the calls below write new pointers over the same fields and
    // would otherwise leak them. It also means that a controller without a view ends up with no
    // saved selection, not a stale one.
    jpatchercontroller_freesavedselections(c);
    if (!x->c_view)
        return;
    object_attr_getvalueof(x->c_view, gensym("selectedboxes"), &x->c_savedboxcount,
                           &x->c_savedboxes);
    object_attr_getvalueof(x->c_view, gensym("selectedlines"), &x->c_savedlinecount,
                           &x->c_savedlines);
}

} // extern "C"
