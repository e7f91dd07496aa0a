/*
** patcher/controller/controller_parameters.cpp
** Parameters as undoable edits: a parameter's attribute by name, the
** banks of the patcher's parameter hub, and the parameter mappings of
** the top-level patcher. Mapping steps carry the "parameter_map"
** category; deleting a bank shows the same undo name as making one.
*/
#include "patcher/controller/controller_edits.h"
#include "patcher/controller/controller_hooks.h"
#include "patcher/controller/controller_record.h"

#include "core/classes/class_record.h"
#include "patcher/patchers/patchers_hooks.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/object.h"
#include "qor/symbol.h"

namespace {

using qor::controller_hooks;
using qor::controller_record;

// Makes parameter edits reversible by recording two messages around each change: the same edit
// again for redo, and one that leads back for undo. Attribute and bank edits read the old state
// before the change, while mapping edits use the opposite message, swapped arguments or a copy of
// the whole table. The changes to banks and mappings themselves are made by hooks, and an edit
// whose hook is not set answers -1. A record owns the objects in it, so dictionaries and other
// objects go in as copies and the caller keeps its own.
void *as_result(qlong v) { return reinterpret_cast<void *>(v); }

// Does not look whether a transaction is open; the callers test t.opened() first.
void record(object *c, const char *message, std::vector<atom> args, bool todo) {
    invocation *i = qor::controller_invocation(c, message, args);
    if (todo)
        qor::controller_record_do(c, i);
    else
        qor::controller_record_undo(c, i);
}

// A null symbol is replaced by the empty one, so the atom never carries a null pointer.
atom sym_atom(symbol *s) {
    atom a;
    atom_setsym(&a, s ? s : gensym(""));
    return a;
}

atom long_atom(qlong v) {
    atom a;
    atom_setlong(&a, v);
    return a;
}

// Stores the pointer as it is. For a record the caller must pass a clone or a fresh dictionary, as
// the record will free it.
atom dict_atom(dictionary *d) {
    atom a;
    atom_setobj(&a, d);
    return a;
}

// The message handlers pass a null result straight on, and the exported mapping functions answer
// -1 for it.
dictionary *dict_arg(atom *a) {
    return static_cast<dictionary *>(atom_getobjclass(a, gensym("dictionary")));
}

// ---- parameter attributes ----

void *setparameterattr_msg(object *c, symbol *, qlong argc, atom *argv) {
    if (argc < 3)
        return as_result(-1);
    // The third atom says how many values follow, and the count is checked against what was really
    // sent: with 5 atoms, n may be 0 to 2. Atoms beyond the counted values are ignored.
    qlong n = atom_getlong(argv + 2);
    if (n < 0 || 3 + n > argc)
        return as_result(-1);
    return as_result(jpatchercontroller_setparameterattr(c, atom_getsym(argv), atom_getsym(argv + 1),
                                                         n, argv + 3));
}

// ---- banks ----

object *hub_of(object *c) {
    // Null both for an object without a controller record and for an unset hook, so the bank
    // messages need just one test of the hub.
    jpatchercontroller *x = controller_record(c);
    auto hub = qor::patchers_hooks().parameter_hub;
    return x && hub ? hub(x->c_patcher, 0) : nullptr;
}

// The box a bank edit names (it only attributes the hub's posts), and the
// atom that names it in a record: its moniker, or the atom as given.
object *bank_box(object *c, atom *a) {
    // A box that does not resolve is no error: the bank edit goes on with a null box.
    std::vector<object *> found = qor::controller_resolve(c, 1, a);
    return found.empty() ? nullptr : found[0];
}

atom bank_box_atom(object *c, atom *a) {
    object *box = bank_box(c, a);
    std::vector<atom> m = box ? qor::controller_monikers(c, {box}) : std::vector<atom>{};
    // Without a moniker, an object atom is replaced by the number 0, since the record would free
    // the caller's object. Other atoms are kept as given.
    return m.empty() ? (a->a_type == ATOM_OBJ ? long_atom(0) : *a) : m[0];
}

// Builds the redo arguments from the message as it came. An object among them turns into an empty
// symbol instead of being dropped, which keeps the later arguments in their places. argc includes
// the box, so a count of 2 keeps just the box and the index.
std::vector<atom> given(object *c, qlong argc, atom *argv) {
    std::vector<atom> args{bank_box_atom(c, argv)};
    for (qlong i = 1; i < argc; i++) // a record frees its objects: keep none of the caller's
        args.push_back(argv[i].a_type == ATOM_OBJ ? sym_atom(nullptr) : argv[i]);
    return args;
}

// The bank as a record names it: index, name and eight slot names.
std::vector<atom> bank_as_atoms(object *hub, qlong index) {
    const qor::ControllerHooks &h = controller_hooks();
    std::vector<atom> out{long_atom(index), sym_atom(h.banks_name ? h.banks_name(hub, index)
                                                                  : nullptr)};
    atom names[8];
    // If the slot names can't be read, the list ends after the bank's name. With them it has 10
    // atoms, and with the box put in front 11, in the order that the newbank and editbank messages
    // expect.
    if (h.banks_paramnames && h.banks_paramnames(hub, index, 8, names) == 0)
        out.insert(out.end(), names, names + 8);
    return out;
}

// Arguments are the box, the index, the bank's name and then the slot names. The undo is recorded
// before the bank is made, the redo only after it succeeded.
void *newbank_msg(object *c, symbol *, qlong argc, atom *argv) {
    const qor::ControllerHooks &h = controller_hooks();
    object *hub = hub_of(c);
    if (!hub || argc < 3 || !h.banks_new)
        return as_result(-1);
    qlong index = atom_getlong(argv + 1);
    object *box = bank_box(c, argv);
    qor::EditTransaction t(c, gensym("parameterbanks_newbank"));
    if (t.opened()) {
        // A negative index does not say where the bank ends up, so the undo uses the number of
        // banks before the call: with three banks, 0 to 2, it deletes bank 3. Read after
        // banks_new, the count would be one too high.
        qlong made = index < 0 && h.banks_count ? h.banks_count(hub) : index;
        record(c, "parameterbanks_deletebank", {bank_box_atom(c, argv), long_atom(made)}, false);
    }
    qerr err = h.banks_new(hub, box, index, atom_getsym(argv + 2), argc - 3, argv + 3);
    // The undo message is already in the transaction here, so a failed edit has to abandon it;
    // otherwise a step would remain that deletes a bank never made.
    if (err != 0) {
        t.abandon();
        return as_result(err);
    }
    if (t.opened())
        record(c, "parameterbanks_newbank", given(c, argc, argv), true);
    return nullptr;
}

// The undo is a complete newbank message with the bank's index, name and slots.
void *deletebank_msg(object *c, symbol *, qlong argc, atom *argv) {
    const qor::ControllerHooks &h = controller_hooks();
    object *hub = hub_of(c);
    if (!hub || argc < 2 || !h.banks_delete)
        return as_result(-1);
    qlong index = atom_getlong(argv + 1);
    qor::EditTransaction t(c, gensym("parameterbanks_newbank"));
    // The bank has to be read before banks_delete, because afterwards its name and slots are gone.
    if (t.opened()) {
        std::vector<atom> old{bank_box_atom(c, argv)};
        std::vector<atom> bank = bank_as_atoms(hub, index);
        old.insert(old.end(), bank.begin(), bank.end());
        record(c, "parameterbanks_newbank", old, false);
    }
    qerr err = h.banks_delete(hub, bank_box(c, argv), index);
    if (err != 0) {
        t.abandon();
        return as_result(err);
    }
    // Box and index are enough to repeat the deletion, so further arguments are left out of the
    // record.
    if (t.opened())
        record(c, "parameterbanks_deletebank", given(c, 2, argv), true);
    return nullptr;
}

// Undo and redo are the same message, once with the name and slots read from the hub before the
// edit and once with those that were sent.
void *editbank_msg(object *c, symbol *, qlong argc, atom *argv) {
    const qor::ControllerHooks &h = controller_hooks();
    object *hub = hub_of(c);
    if (!hub || argc < 3 || !h.banks_edit)
        return as_result(-1);
    qlong index = atom_getlong(argv + 1);
    qor::EditTransaction t(c, gensym("parameterbanks_editbank"));
    if (t.opened()) {
        std::vector<atom> old{bank_box_atom(c, argv)};
        std::vector<atom> bank = bank_as_atoms(hub, index);
        old.insert(old.end(), bank.begin(), bank.end());
        record(c, "parameterbanks_editbank", old, false);
    }
    qerr err = h.banks_edit(hub, bank_box(c, argv), index, atom_getsym(argv + 2), argc - 3,
                            argv + 3);
    if (err != 0) {
        t.abandon();
        return as_result(err);
    }
    if (t.opened())
        record(c, "parameterbanks_editbank", given(c, argc, argv), true);
    return nullptr;
}

// ---- mappings ----

struct MappingTransaction : qor::EditTransaction {
    // Sets the category on construction, before anything is recorded, so that no mapping edit can
    // leave it out.
    MappingTransaction(object *c, const char *key) : qor::EditTransaction(c, gensym(key)) {
        set_category(gensym("parameter_map"));
    }
};

object *patcher_of(object *c) {
    jpatchercontroller *x = controller_record(c);
    return x ? x->c_patcher : nullptr;
}

// The table's state as "mapping_state" takes it. An empty table still
// names "parameter_map", so that going back to it clears the table.
dictionary *current_state(object *c) {
    dictionary *d = dictionary_new();
    if (!d)
        return nullptr;
    // Without the hook the dictionary stays blank, and the test below then gives it the empty
    // "parameter_map" entry.
    if (auto append = controller_hooks().map_appendtodictionary)
        append(patcher_of(c), d);
    if (!dictionary_hasentry(d, gensym("parameter_map")))
        if (dictionary *empty = dictionary_new())
            dictionary_appenddictionary(d, gensym("parameter_map"), &empty->d_ob);
    return d;
}

void *mapping_state_msg(object *c, symbol *, qlong argc, atom *argv) {
    return as_result(argc < 1 ? -1 : jpatchercontroller_mapping_state(c, dict_arg(argv)));
}

void *mapping_update_msg(object *c, symbol *, qlong argc, atom *argv) {
    if (argc < 2)
        return as_result(-1);
    return as_result(jpatchercontroller_mapping_update(c, dict_arg(argv), dict_arg(argv + 1)));
}

// The message always applies the change. Code that calls the exported function may pass 0 to have
// it recorded only.
void *mapping_create_msg(object *c, symbol *, qlong argc, atom *argv) {
    return as_result(argc < 1 ? -1 : jpatchercontroller_mapping_create(c, dict_arg(argv), 1));
}

void *mapping_delete_msg(object *c, symbol *, qlong argc, atom *argv) {
    return as_result(argc < 1 ? -1 : jpatchercontroller_mapping_delete(c, dict_arg(argv), 1));
}

using MapEdit = qerr (*)(object *patcher, dictionary *mapping);

// Shared body of create and delete, which undo each other with the same mapping. With apply 0 the
// table is left alone and just the step is recorded.
qerr mapping_edit(object *c, dictionary *d, qlong apply, const char *key, const char *inverse,
                  MapEdit edit) {
    if (!controller_record(c) || !d)
        return -1;
    MappingTransaction t(c, key);
    // Undo and redo each get their own clone, since each record frees its dictionary and d still
    // belongs to the caller.
    if (t.opened())
        record(c, inverse, {dict_atom(dictionary_clone(d))}, false);
    qerr err = 0;
    // A missing hook is an error only when the change is to be applied. The undo recorded above is
    // then thrown away with the transaction.
    if (apply)
        err = edit ? edit(patcher_of(c), d) : -1;
    if (err != 0) {
        t.abandon();
        return err;
    }
    if (t.opened())
        record(c, key, {dict_atom(dictionary_clone(d))}, true);
    return 0;
}

} // namespace

extern "C" {

// Sets one attribute of the parameter found by name. A missing controller, name, attribute, hook
// or parameter answers -1 before a transaction opens, as does a count without values.
qerr jpatchercontroller_setparameterattr(object *c, symbol *name, symbol *attr, qlong n,
                                         atom *values) {
    jpatchercontroller *x = controller_record(c);
    auto find = controller_hooks().parameter_object;
    object *param = x && name && attr && find ? find(x->c_patcher, name) : nullptr;
    if (!param || n < 0 || (n > 0 && !values))
        return -1;
    qor::EditTransaction t(c, gensym("parameterattrchange"));
    std::vector<atom> old;
    // Read before the attribute is set, and only when there is a step to put the old values in.
    if (t.opened())
        old = qor::controller_attrvalues(param, attr);
    object_attr_setvalueof(param, attr, n, values);
    if (!t.opened())
        return 0;
    // Undo finds the parameter under the name it has now, also when this
    // edit renamed it.
    symbol *longname = object_attr_getsym(param, gensym("parameter_longname"));
    // If the parameter "gain" has its long name set to "level", the undo message is addressed to
    // "level" and puts "gain" back. An empty long name falls back to the name the caller used.
    std::vector<atom> undo{sym_atom(longname && longname->name[0] ? longname : name),
                           sym_atom(attr), long_atom(qlong(old.size()))};
    undo.insert(undo.end(), old.begin(), old.end());
    record(c, "setparameterattr", undo, false);
    // Redo runs after undo has restored the old name, so it uses the name the edit was called
    // with.
    std::vector<atom> redo{sym_atom(name), sym_atom(attr), long_atom(n)};
    redo.insert(redo.end(), values, values + n);
    for (atom &a : redo) // the record owns its objects: give it copies
        if (a.a_type == ATOM_OBJ && a.a_w.w_obj)
            atom_setobj(&a, object_clone(a.a_w.w_obj));
    record(c, "setparameterattr", redo, true);
    return 0;
}

// Replaces the whole table with the given state. The undo holds the state read just before the
// load, so the order of those two steps matters.
qerr jpatchercontroller_mapping_state(object *c, dictionary *state) {
    auto load = controller_hooks().map_fromdictionary;
    if (!controller_record(c) || !state || !load)
        return -1;
    MappingTransaction t(c, "mapping_state");
    if (t.opened())
        record(c, "mapping_state", {dict_atom(current_state(c))}, false);
    qerr err = load(patcher_of(c), state, 1);
    if (t.opened())
        record(c, "mapping_state", {dict_atom(dictionary_clone(state))}, true);
    return err;
}

// The undo is the same message with its arguments swapped: a change from A to B is reversed by an
// update from B to A. Four clones are made, two for each record, and the caller keeps both of its
// dictionaries.
qerr jpatchercontroller_mapping_update(object *c, dictionary *oldmapping, dictionary *newmapping) {
    auto update = controller_hooks().map_update;
    if (!controller_record(c) || !oldmapping || !newmapping || !update)
        return -1;
    MappingTransaction t(c, "mapping_update");
    if (t.opened())
        record(c, "mapping_update",
               {dict_atom(dictionary_clone(newmapping)), dict_atom(dictionary_clone(oldmapping))},
               false);
    qerr err = update(patcher_of(c), oldmapping, newmapping);
    if (err != 0) {
        t.abandon();
        return err;
    }
    if (t.opened())
        record(c, "mapping_update",
               {dict_atom(dictionary_clone(oldmapping)), dict_atom(dictionary_clone(newmapping))},
               true);
    return 0;
}

qerr jpatchercontroller_mapping_create(object *c, dictionary *mapping, qlong apply) {
    return mapping_edit(c, mapping, apply, "mapping_create", "mapping_delete",
                        controller_hooks().map_create);
}

// Mirror image of mapping_create: key and inverse change places.
qerr jpatchercontroller_mapping_delete(object *c, dictionary *mapping, qlong apply) {
    return mapping_edit(c, mapping, apply, "mapping_delete", "mapping_create",
                        controller_hooks().map_delete);
}

} // extern "C"

namespace qor {

// These names must match the strings handed to record(), because undo and redo send them back to
// the controller.
void controller_parameters_addmethods(qorclass *c) {
    class_addmethod(c, as_method(setparameterattr_msg), "setparameterattr", ATOM_GIMME, 0);
    class_addmethod(c, as_method(newbank_msg), "parameterbanks_newbank", ATOM_GIMME, 0);
    class_addmethod(c, as_method(deletebank_msg), "parameterbanks_deletebank", ATOM_GIMME, 0);
    class_addmethod(c, as_method(editbank_msg), "parameterbanks_editbank", ATOM_GIMME, 0);
    class_addmethod(c, as_method(mapping_state_msg), "mapping_state", ATOM_GIMME, 0);
    class_addmethod(c, as_method(mapping_update_msg), "mapping_update", ATOM_GIMME, 0);
    class_addmethod(c, as_method(mapping_create_msg), "mapping_create", ATOM_GIMME, 0);
    class_addmethod(c, as_method(mapping_delete_msg), "mapping_delete", ATOM_GIMME, 0);
}

} // namespace qor
