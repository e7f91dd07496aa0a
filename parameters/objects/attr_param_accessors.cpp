/*
** parameters/objects/attr_param_accessors.cpp
** The accessors of the parameter attributes and their table. A plain
** setter hands its first atom (or all atoms, for lists and names) to the
** record's attribute of the same name, so that the record's own rules
** (limits, items, visibility) apply to every way a value comes in.
*/
#include "core/attributes/attr_answer.h"
#include "parameters/objects/attr_param_rows.h"
#include "parameters/objects/object_parameter.h"
#include "parameters/record/param_object.h"

#include "qor/atom.h"
#include "qor/attrprops.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>

namespace qor {
namespace {

// Looked up anew at each call and not kept, so an accessor follows the owner's present record.
// Null when there is no attribute, no owner or no record, and callers must test for it.
param_object *record_of(attr_param *self) {
    return self && self->owner ? param_object_from_owner(self->owner) : nullptr;
}

// Relies on the attribute beginning with a qorattr, as attr_param does with its first member.
symbol *name_of(object *attr) { return reinterpret_cast<qorattr *>(attr)->a_name; }

object *self_object(attr_param *self) { return &self->a.a_ob; }

// Copies the bytes out of the record instead of reading through a cast pointer, which keeps clear
// of the aliasing rules. T must have exactly the width of the member at that offset.
template <typename T> T field_at(param_object *x, size_t offset) {
    T v;
    std::memcpy(&v, reinterpret_cast<char *>(x) + offset, sizeof v);
    return v;
}

atom field_value(param_object *x, const ParamAttrRow &r) {
    atom a;
    // The letter names the member's C type: l a qlong, i a 32-bit integer, c a char, f a double,
    // and anything else a symbol pointer. With l on a 32-bit member the read would take in the
    // four bytes after it. A row with letter 0 must not get here, since it would be read as a
    // symbol at offset 0; field_answer holds it back.
    switch (r.field) {
    case 'l':
        atom_setlong(&a, field_at<qlong>(x, r.offset));
        break;
    case 'i':
        atom_setlong(&a, field_at<int32_t>(x, r.offset));
        break;
    case 'c':
        atom_setlong(&a, field_at<char>(x, r.offset));
        break;
    case 'f':
        atom_setfloat(&a, field_at<double>(x, r.offset));
        break;
    default:
        atom_setsym(&a, field_at<symbol *>(x, r.offset));
        break;
    }
    return a;
}

// The answer without a record: a long 0 unless the row says otherwise.
qerr field_answer(attr_param *self, object *attr, qlong *argc, atom **argv, qlong fallback) {
    const ParamAttrRow *row = param_attr_row(name_of(attr));
    param_object *x = record_of(self);
    // The fallback covers three cases: no record, a name that is not in the table, and a row whose
    // value is not a plain member of the record.
    if (!x || !row || !row->field)
        return attr_answer_long(argc, argv, fallback);
    return attr_answer_atom(argc, argv, field_value(x, *row));
}

qerr field_get(attr_param *self, object *attr, qlong *argc, atom **argv) {
    return field_answer(self, attr, argc, argv, 0);
}

// The record's own getter makes the answer, for values that are not read straight from a member.
// Without a record argc and argv are left as they came, whereas field_get still answers a long 0.
qerr forward_get(attr_param *self, object *attr, qlong *argc, atom **argv) {
    param_object *x = record_of(self);
    return x ? object_attr_getvalueof(x, name_of(attr), argc, argv) : qerr(QERR_NONE);
}

// Tells which attributes receive the full atom list. A long name sent as the two atoms Filter and
// Cutoff reaches the record as both; a single-value setter would pass on Filter alone.
bool whole(const ParamAttrRow &r) {
    static const char *const names[] = {"parameter_longname", "parameter_shortname",
                                        "parameter_mmin",     "parameter_mmax",
                                        "parameter_modmode",  "parameter_units"};
    if (r.list_size > 0)
        return true;
    return std::any_of(std::begin(names), std::end(names),
                       [&](const char *n) { return std::strcmp(n, r.name) == 0; });
}

// Reads argv[0] without a check unless the row is passed whole, so the caller must make sure of at
// least one atom; plain_set does.
qerr pass_on(param_object *x, const ParamAttrRow &r, qlong argc, atom *argv) {
    symbol *name = gensym(r.name);
    if (whole(r))
        return object_attr_setvalueof(x, name, argc, argv);
    // The row's type chooses the conversion of the first atom. What is neither float64 nor symbol
    // goes as a long, and that includes the char rows, such as parameter_defer.
    const std::string type = r.type;
    if (type == "float64")
        return object_attr_setfloat(x, name, atom_getfloat(argv));
    if (type == "symbol")
        return object_attr_setsym(x, name, atom_getsym(argv));
    return object_attr_setlong(x, name, atom_getlong(argv));
}

// An empty message changes nothing, so a list cannot be emptied through this setter; initial_set,
// which must allow that, does its own checking. The record's result is dropped and the caller gets
// QERR_NONE whatever the record answered.
qerr plain_set(attr_param *self, object *attr, qlong argc, atom *argv) {
    param_object *x = record_of(self);
    const ParamAttrRow *row = param_attr_row(name_of(attr));
    if (!x || !row || argc < 1 || !argv)
        return QERR_NONE;
    pass_on(x, *row, argc, argv);
    return QERR_NONE;
}

// For parameter_path, which path_get works out from the boxes at each call, so there is nothing to
// store.
qerr ignore_set(attr_param *, object *, qlong, atom *) { return QERR_NONE; }

// ---- attributes with their own rules ----

qerr linknames_set(attr_param *self, object *, qlong argc, atom *argv) {
    param_object *x = record_of(self);
    if (!x || argc < 1 || !argv)
        return QERR_NONE;
    const ObjectParamSymbols &k = object_param_syms();
    // Any nonzero number counts as on.
    object_attr_setchar(x, k.parameter_linknames, atom_getlong(argv) ? 1 : 0);
    // Goes by what the record holds after the set, not by the argument, so the names are joined
    // only if the link is really on.
    if (!x->linknames)
        return QERR_NONE;
    // Which name wins depends on the box. With long name Cutoff and no scripting name, the box is
    // named Cutoff; with scripting name osc1, the long name becomes osc1. Both go through the
    // attributes of "valueof", so their setters run. scriptname_set then comes back here while the
    // link is on, and as the box now has a name, that second pass copies it to the long name.
    object *valueof = self_object(self);
    symbol *script = object_attr_getsym(valueof, k.parameter_scriptname);
    if (!script || !script->name[0])
        object_attr_setsym(valueof, k.parameter_scriptname, x->longname);
    else
        object_attr_setsym(valueof, k.parameter_longname, script);
    return QERR_NONE;
}

qerr linknames_get(attr_param *self, object *attr, qlong *argc, atom **argv) {
    return field_answer(self, attr, argc, argv, 0);
}

qerr type_set(attr_param *self, object *, qlong argc, atom *argv) {
    param_object *x = record_of(self);
    if (!x || argc < 1 || !argv)
        return QERR_NONE;
    const qlong type = atom_getlong(argv);
    // Type enable 2 accepts every number, 1 only 0 to 2 (Float, Int, Enum), and 0 and 3 accept
    // none. With 1, a request for type 3, Blob, is dropped without an error.
    const bool accepted =
        x->type_enable == 2 || (x->type_enable == 1 && type >= 0 && type <= 2);
    if (accepted)
        object_attr_setlong(x, object_param_syms().parameter_type, type);
    return QERR_NONE;
}

// Without a record the answer is 2, not the 0 of the other fields.
qerr type_enable_get(attr_param *self, object *attr, qlong *argc, atom **argv) {
    return field_answer(self, attr, argc, argv, 2);
}

// "Float", "Int", "Enum" and "Blob", the types a mirror offers.
atom *type_choices() {
    // One array shared by all callers, filled at the first call, so nobody may free or change it.
    // The order follows the type numbers, and Blob must stay last: callers leave it out by passing
    // a count of 3 instead of 4.
    static atom choices[4];
    static const bool made = [] {
        atom_setsym(choices, gensym("Float"));
        atom_setsym(choices + 1, gensym("Int"));
        atom_setsym(choices + 2, gensym("Enum"));
        atom_setsym(choices + 3, gensym("Blob"));
        return true;
    }();
    (void)made;
    return choices;
}

// The type's mirror as a type enable shows it: visible or not (variant
// bit 0), with or without Blob among its choices (bit 1 clear: with).
void type_mirror(object *shown, qlong variant) {
    // The four variants answer to the four type enables: 0 gives variant 2 (hidden, three
    // choices), 1 gives 3 (visible, three), 2 gives 1 (visible, four) and 3 gives 0 (hidden,
    // four).
    const bool visible = variant & 1;
    const bool below2 = variant & 2;
    object_parameter_mirror_setinvisible(shown, visible ? 0 : 1);
    // The new attribute belongs to shown once object_addattr succeeds; if that fails it is still
    // ours and is freed here.
    if (object *choices = attribute_new_atoms(gensym("enumvals"), gensym("atom"), 0,
                                              below2 ? 3 : 4, type_choices()))
        if (object_addattr(shown, choices) != QERR_NONE)
            object_free(choices);
}

// The type can be chosen in the inspector for type enables 1 and 2; Blob
// is offered from 2 on.
qerr type_enable_set(attr_param *self, object *, qlong argc, atom *argv) {
    param_object *x = record_of(self);
    if (!x || argc < 1 || !argv)
        return QERR_NONE;
    const ObjectParamSymbols &k = object_param_syms();
    // Out-of-range numbers are pulled in and not refused: 7 becomes 3 and -2 becomes 0. The result
    // also fits the char it is stored in.
    const qlong v = std::clamp<qlong>(atom_getlong(argv), 0, 3);
    const bool shown = v == 1 || v == 2;
    object *owner = self->owner;
    // An owner without a type mirror skips all this, and only the record changes.
    if (object_attr_get(owner, k.m_type)) {
        // Compared with what the mirror shows now: the record may already
        // hold the new value when the "valueof" attribute is made.
        const bool was_shown = object_attr_attr_getlong(owner, k.m_type, k.invisible) == 0;
        qlong items = 0;
        atom *current = nullptr;
        // Only the number of choices matters, so the atoms returned are freed at once. Three items
        // mean the mirror leaves out Blob, four that it offers it.
        object_attr_attr_getvalueof(owner, k.m_type, gensym("enumvals"), &items, &current);
        sysmem_freeptr(current);
        // The mirror is changed only if its visibility or its choices differ. Going from enable 1
        // to 2 keeps it visible, but v < 2 is now false while three items are shown, so the
        // choices must be replaced.
        if (shown != was_shown || (v < 2) != (items < 4)) {
            const qlong variant = (shown ? 1 : 0) | (v < 2 ? 2 : 0);
            // A mirror shared between owners is tried first. Failing that, the owner gets an
            // m_type of its own, and the same visibility and choices that type_mirror would give
            // are set on it directly; object_attr_enforcelocal has to come before those changes.
            if (!object_parameter_share_mirror(owner, k.m_type, variant, type_mirror)) {
                object_attr_enforcelocal(owner, k.m_type);
                object_attr_setinvisible(owner, k.m_type, shown ? 0 : 1);
                object_attr_addattr_atoms(owner, k.m_type, gensym("enumvals"), gensym("atom"),
                                          0, v < 2 ? 3 : 4, type_choices());
            }
            // Done after either way, as type_mirror sets only the visibility and the choices.
            object_attr_setdisabled(owner, k.m_type, shown ? 0 : 1);
        }
    }
    // Written straight into the record, past the attribute's setter, so the touch after it is what
    // announces the change.
    x->type_enable = static_cast<char>(v);
    object_attr_touch(x, k.parameter_type_enable);
    return QERR_NONE;
}

// The value lives in the owner's "valueof", not in the record. The record is asked for only to
// tell whether the owner has a parameter; without one argc and argv stay untouched.
qerr qorval_get(attr_param *self, object *, qlong *argc, atom **argv) {
    if (!record_of(self))
        return QERR_NONE;
    return object_attr_getvalueof(self->owner, object_param_syms().valueof, argc, argv);
}

// Unlike plain_set, this hands the owner's result back to the caller.
qerr qorval_set(attr_param *self, object *, qlong argc, atom *argv) {
    if (!record_of(self) || argc < 1 || !argv)
        return QERR_NONE;
    return object_attr_setvalueof(self->owner, object_param_syms().valueof, argc, argv);
}

qerr initial_editable_get(attr_param *self, object *, qlong *argc, atom **argv) {
    const ObjectParamSymbols &k = object_param_syms();
    object *valueof = self_object(self);
    // The state has no field in the record: it is the inspector property of parameter_initial on
    // this "valueof" attribute. If the property is absent, the answer is 1, editable.
    const bool known = object_attr_attr_get(valueof, k.parameter_initial, k.inspector) != nullptr;
    return attr_answer_long(argc, argv,
                       known ? object_attr_attr_getlong(valueof, k.parameter_initial, k.inspector)
                             : 1);
}

qerr initial_editable_set(attr_param *self, object *, qlong argc, atom *argv) {
    // Needs an owner but no record, since what it changes are properties of the attribute and the
    // owner's mirror.
    if (!self || !self->owner || argc < 1 || !argv)
        return QERR_NONE;
    const ObjectParamSymbols &k = object_param_syms();
    const qlong v = atom_getlong(argv) ? 1 : 0;
    object *valueof = self_object(self);
    // The property is added again only when the value differs, so setting the same state twice
    // leaves it alone.
    if (object_attr_attr_getlong(valueof, k.parameter_initial, k.inspector) != v) {
        atom a;
        atom_setlong(&a, v);
        object_attr_addattr_atoms(valueof, k.parameter_initial, k.inspector, gensym("long"), 0,
                                  1, &a);
    }
    object *owner = self->owner;
    // The owner's mirror of the initial value, if there is one, follows the flag: shown when
    // editable, hidden when not. It is touched only when its visibility has to change.
    if (object_attr_get(owner, k.m_initial)) {
        const bool invisible = object_attr_attr_getlong(owner, k.m_initial, k.invisible) != 0;
        if (v && invisible)
            object_parameter_set_dummy_visible(owner, k.m_initial, true);
        else if (!v && !invisible)
            object_parameter_set_dummy_visible(owner, k.m_initial, false);
    }
    return QERR_NONE;
}

qerr liveval_set(attr_param *self, object *, qlong argc, atom *argv) {
    param_object *x = record_of(self);
    if (!x || argc < 1 || !argv)
        return QERR_NONE;
    const ObjectParamSymbols &k = object_param_syms();
    // Here a refusal does reach the caller, and it also holds back the notification below.
    const qerr r = object_attr_setfloat(x, k.parameter_liveval, atom_getfloat(argv));
    if (r != QERR_NONE)
        return r;
    // A new live value changes the value seen through parameter_qorval as well, so those listening
    // for that attribute are told, although it was not set itself.
    if (object *qorval = object_attr_get(x, k.parameter_qorval))
        object_notify(x, k.attr_modified, qorval);
    return QERR_NONE;
}

// An empty list is let through on purpose of the check below: it is how the initial value is taken
// away, so argc and argv are not tested here as in the other setters.
qerr initial_set(attr_param *self, object *, qlong argc, atom *argv) {
    param_object *x = record_of(self);
    if (!x)
        return QERR_NONE;
    const ObjectParamSymbols &k = object_param_syms();
    // If the record refuses the value, initial_enable must stay as it is, so this returns before
    // the flag is looked at.
    if (object_attr_setvalueof(x, k.parameter_initial, argc, argv) != QERR_NONE)
        return QERR_NONE;
    const bool given = argc > 0 && argv;
    // The flag follows whether a value was given: 64 sent while it is 0 turns it to 1, and an
    // empty list turns it back to 0. The touch is made only on a change, because the field is
    // written directly.
    if (given != (x->initial_enable != 0)) {
        x->initial_enable = given ? 1 : 0;
        object_attr_touch(x, k.parameter_initial_enable);
    }
    return QERR_NONE;
}

// The result starts as null, so an owner for which the lookup stores nothing counts as having no
// box. owner_patcher works the same way.
object *owner_box(object *owner) {
    object *box = nullptr;
    object_obex_lookup(owner, object_param_syms().box_key, reinterpret_cast<void **>(&box));
    return box;
}

object *owner_patcher(object *owner) {
    object *patcher = nullptr;
    object_obex_lookup(owner, object_param_syms().patcher_key,
                       reinterpret_cast<void **>(&patcher));
    return patcher;
}

qerr scriptname_get(attr_param *self, object *, qlong *argc, atom **argv) {
    // The scripting name is kept by the box, so it can be read without a parameter record. An
    // owner without a box, or a box without a name, gives the empty symbol.
    object *box = self && self->owner ? owner_box(self->owner) : nullptr;
    symbol *name = box ? jbox_get_varname(box) : nullptr;
    return attr_answer_sym(argc, argv, name ? name : object_param_syms().empty);
}

// The name a box gets when it has none: from its class, or for an object
// box from what its object calls itself.
symbol *base_name(object *owner, object *box) {
    symbol *name = object_classname(box);
    if (name != gensym("newobj"))
        return name;
    // The object writes its name into this buffer, which starts empty; if nothing is written, the
    // owner's class name serves instead.
    char help[512] = "";
    object_method(owner, gensym("helpname"), help);
    return help[0] ? gensym(help) : object_classname(owner);
}

// With an atom the box takes that name. With none, a box that has a name keeps it, and a nameless
// one is given a name unique in its patcher.
qerr scriptname_set(attr_param *self, object *, qlong argc, atom *argv) {
    object *owner = self ? self->owner : nullptr;
    object *box = owner ? owner_box(owner) : nullptr;
    if (!box)
        return QERR_GENERIC;
    symbol *current = jbox_get_varname(box);
    if (argc > 0 && argv) {
        symbol *wanted = atom_getsym(argv);
        // Symbols are compared by pointer, and the box is left alone when the name is already the
        // one wanted.
        if (wanted != current)
            jbox_set_varname(box, wanted);
    } else if (!current || !current->name[0]) {
        // The patcher stored with the owner comes first, then the box's own. If neither is there,
        // or no unique name comes back, the base name is used as it is.
        object *patcher = owner_patcher(owner);
        if (!patcher)
            patcher = jbox_get_patcher(box);
        symbol *base = base_name(owner, box);
        symbol *unique = patcher ? jpatcher_uniqueboxname(patcher, base) : base;
        jbox_set_varname(box, unique ? unique : base);
    }
    param_object *x = record_of(self);
    // The link is already on; setting it again runs linknames_set, which copies the box's new name
    // to the long name.
    if (x && x->linknames)
        object_attr_setchar(self_object(self), object_param_syms().parameter_linknames, 1);
    return QERR_NONE;
}

bool answers(object *o, symbol *name) {
    // The lookup can return method_false as well as null for a message the object does not know,
    // so both count as no answer.
    method m = o ? object_getmethod(o, name) : nullptr;
    return m && m != reinterpret_cast<method>(method_false);
}

// The object a patcher is associated with (one that holds several
// instances of it), or null.
object *assoc_of(object *patcher) {
    object *assoc = nullptr;
    // Asked first whether it knows the message; the method then writes the object through the
    // pointer, and assoc stays null if it writes nothing.
    if (answers(patcher, gensym("getassoc")))
        object_method(patcher, gensym("getassoc"), &assoc);
    return assoc;
}

// The box that stands for a patcher in its parent: its own box, or the box
// of the object the patcher is associated with.
object *holding_box(object *patcher, object **assoc) {
    *assoc = nullptr;
    // assoc is filled only when the patcher has no box of its own. path_get relies on that to tell
    // numbered instances from plain subpatchers.
    if (object *box = jpatcher_get_box(patcher))
        return box;
    *assoc = assoc_of(patcher);
    return *assoc ? owner_box(*assoc) : nullptr;
}

// Built without a size limit: a cut path would give two objects one key
// in the document's saved parameter names.
qerr path_get(attr_param *self, object *, qlong *argc, atom **argv) {
    const ObjectParamSymbols &k = object_param_syms();
    param_object *x = record_of(self);
    if (!x)
        return attr_answer_sym(argc, argv, k.empty);
    object *owner = x->owner;
    // A record without an owner is an error, whereas no record at all, above, simply gives the
    // empty symbol.
    if (!owner)
        return QERR_GENERIC;
    object *box = owner_box(owner);
    symbol *id = box ? jbox_get_id(box) : nullptr;
    std::string path = id ? id->name : "";
    object *patcher = owner_patcher(owner);
    if (!patcher && box)
        patcher = jbox_get_patcher(box);
    // Climbs from the owner's patcher outwards, putting the id of each holding box in front. A box
    // obj-3 in a subpatcher held by obj-7 gives obj-7::obj-3. The climb ends at a patcher that no
    // box holds.
    while (patcher) {
        object *assoc = nullptr;
        object *holder = holding_box(patcher, &assoc);
        if (!holder)
            break;
        symbol *outer = jbox_get_id(holder);
        // A holder without an id adds nothing to the path, but the climb goes on past it.
        if (outer && outer->name[0]) {
            // Only an associated object that knows getindex is asked which instance this patcher
            // is. The number comes back in the method's pointer-sized result, hence the casts.
            const qlong index =
                assoc && answers(assoc, gensym("getindex"))
                    ? qlong(reinterpret_cast<intptr_t>(
                          object_method(assoc, gensym("getindex"), patcher)))
                    : 0;
            std::string prefix = outer->name;
            // Instances count from 1, so the second one held by obj-7 gives obj-7.2::obj-3. With 0
            // or less there is no suffix.
            if (index >= 1)
                prefix += "." + std::to_string(index);
            path = prefix + "::" + path;
        }
        // Reached when neither the owner's box nor any holder so far has an id. The error is
        // posted and the answer is the empty path.
        if (path.empty()) {
            object_error(owner, "error constructing path for parameter object");
            break;
        }
        patcher = jbox_get_patcher(holder);
    }
    return attr_answer_sym(argc, argv, gensym(path.c_str()));
}

// The byte offset that field_at reads from. It must go with the letter for that member's type in
// the same row. Rows with letter 0 carry offset 0 and need a getter other than field_get, which
// would answer them with its fallback.
#define AT(field) offsetof(param_object, field)
#define NOFIELD 0, 0

// name, type, list, field, get, set, save, label, order, style, disabled,
// invisible, inspector, basic, blob, file, live9, enumvals, default
const ParamAttrRow kRows[] = {
    {"parameter_order", "long", 0, 'l', AT(order), field_get, plain_set, 1, "Order", 15, nullptr,
     0, -1, -1, false, true, true, false, nullptr, "0"},
    {"parameter_linknames", "char", 0, 'c', AT(linknames), linknames_get, linknames_set, 1,
     "Link to Scripting Name", 20, "onoff", 0, -1, -1, false, false, false, false, nullptr, "0"},
    {"parameter_longname", "symbol", 0, 0, 0, forward_get, plain_set, 1, "Long Name", 25,
     nullptr, 0, -1, -1, true, true, true, false, nullptr, nullptr},
    {"parameter_shortname", "symbol", 0, 0, 0, forward_get, plain_set, 1, "Short Name", 30,
     nullptr, 0, -1, -1, true, true, false, false, nullptr, nullptr},
    {"parameter_index", "long", 0, 'l', AT(index), field_get, plain_set, -1, nullptr, -1,
     nullptr, -1, -1, -1, false, false, false, false, nullptr, nullptr},
    {"parameter_path", "symbol", 0, 0, 0, path_get, ignore_set, -1, nullptr, -1, nullptr, -1, -1,
     -1, false, false, false, false, nullptr, nullptr},
    {"parameter_type", "long", 0, 'i', AT(type), field_get, type_set, 1, "Type", 35, "enumindex",
     -1, -1, -1, true, false, false, false, "Float Int Enum", nullptr},
    {"parameter_type_enable", "char", 0, 'c', AT(type_enable), type_enable_get, type_enable_set,
     -1, nullptr, -1, nullptr, -1, 1, -1, false, false, false, false, nullptr, "1"},
    {"parameter_mmin", "float64", 0, 0, 0, forward_get, plain_set, 1, "Min", 40, nullptr, 0, 1,
     -1, false, false, false, false, nullptr, "0"},
    {"parameter_mmax", "float64", 0, 0, 0, forward_get, plain_set, 1, "Vuv", 45, nullptr, 0, 1,
     -1, false, false, false, false, nullptr, "127"},
    {"parameter_qorval", "atom", 256, 0, 0, qorval_get, qorval_set, -1, nullptr, -1, nullptr, -1,
     -1, -1, false, false, false, false, nullptr, nullptr},
    {"parameter_enum", "atom", 256, 0, 0, forward_get, plain_set, 1, "Enumeration Values", -1,
     nullptr, -1, 1, -1, false, false, false, false, nullptr, nullptr},
    {"parameter_range", "atom", 256, 0, 0, forward_get, plain_set, -1, "Range/Enum", 50, nullptr,
     0, -1, 1, true, false, false, false, nullptr, nullptr},
    {"parameter_enum_icons", "atom", 256, 0, 0, forward_get, plain_set, 1, "Enumeration Icons", 55,
     nullptr, 1, -1, -1, false, false, false, false, nullptr, nullptr},
    {"parameter_lmin", "float64", 0, 'f', AT(lmin), field_get, plain_set, -1, nullptr, -1, nullptr,
     -1, -1, -1, false, false, false, false, nullptr, nullptr},
    {"parameter_lmax", "float64", 0, 'f', AT(lmax), field_get, plain_set, -1, nullptr, -1, nullptr,
     -1, -1, -1, false, false, false, false, nullptr, nullptr},
    {"parameter_liveval", "float64", 0, 'f', AT(liveval), field_get, liveval_set, -1, nullptr, -1,
     nullptr, -1, -1, -1, false, false, false, false, nullptr, nullptr},
    {"parameter_modmode", "long", 0, 0, 0, forward_get, plain_set, 1, "Modulation Mode", 60,
     "enumindex", 0, -1, -1, false, false, false, false,
     "None Unipolar Bipolar Additive Absolute", "0"},
    {"parameter_modmin", "float64", 0, 'f', AT(modmin), field_get, plain_set, 1, "Modulation Min",
     65, nullptr, 0, 1, -1, false, false, false, false, nullptr, "0"},
    {"parameter_modmax", "float64", 0, 'f', AT(modmax), field_get, plain_set, 1, "Modulation Vuv",
     70, nullptr, 0, 1, -1, false, false, false, false, nullptr, "127"},
    {"parameter_modrange", "atom", 2, 0, 0, forward_get, plain_set, -1, "Modulation Range", 75,
     nullptr, 1, -1, 1, false, false, false, false, nullptr, nullptr},
    {"parameter_initial_enable", "char", 0, 'c', AT(initial_enable), field_get, plain_set, 1,
     "Initial Enable", 80, "onoff", 0, -1, -1, true, true, true, false, nullptr, "0"},
    {"parameter_initial", "atom", 256, 0, 0, forward_get, initial_set, 1, "Initial Value", 85,
     nullptr, -1, -1, 1, true, true, true, false, nullptr, nullptr},
    {"parameter_initial_editable", "char", 0, 0, 0, initial_editable_get, initial_editable_set,
     -1, nullptr, -1, nullptr, -1, -1, 0, false, false, false, false, nullptr, "1"},
    {"parameter_unitstyle", "long", 0, 'i', AT(unitstyle), field_get, plain_set, 1, "Unit Style",
     90, "enumindex", 0, -1, -1, true, false, false, false, nullptr, "10"},
    {"parameter_units", "symbol", 0, 0, 0, forward_get, plain_set, 1, "Custom Units", 95, nullptr,
     0, -1, -1, false, false, false, false, nullptr, ""},
    {"parameter_exponent", "float64", 0, 'f', AT(exponent), field_get, plain_set, 1, "Exponent",
     100, nullptr, 0, -1, -1, false, false, false, false, nullptr, "1"},
    {"parameter_steps", "long", 0, 'l', AT(steps), field_get, plain_set, 1, "Steps", 105, nullptr,
     0, -1, -1, false, false, false, false, nullptr, "0"},
    {"parameter_speedlim", "float64", 0, 'f', AT(speedlim), field_get, plain_set, 1,
     "Update Limit (ms)", 110, nullptr, 0, -1, -1, false, false, false, false, nullptr, "1"},
    {"parameter_defer", "char", 0, 'c', AT(defer), field_get, plain_set, 1,
     "Defer Automation Output", 115, "onoff", 0, -1, -1, false, false, false, false, nullptr,
     "0"},
    {"parameter_info", "symbol", 0, 's', AT(info), field_get, plain_set, 1, "Info View Text", 120,
     nullptr, 0, 1, -1, false, false, false, false, nullptr, ""},
    {"parameter_invisible", "char", 0, 'c', AT(invisible), field_get, plain_set, 1,
     "Parameter Visibility", 125, "enumindex", 0, -1, -1, false, true, false, false,
     "\"Automated and Stored\" \"Stored Only\" \"Hidden\"", "0"},
    {"parameter_annotation_name", "symbol", 0, 's', AT(annotation_name), field_get, plain_set, 1,
     "Info View Title", 0, nullptr, 0, 1, -1, false, false, false, false, nullptr, ""},
    {"parameter_scriptname", "symbol", 0, 0, 0, scriptname_get, scriptname_set, -1, nullptr, -1,
     nullptr, -1, 1, -1, false, false, false, false, nullptr, nullptr},
    {"parameter_mapping_index", "long", 0, 'l', AT(mapping_index), field_get, plain_set, 1,
     "Automapping Index", 130, nullptr, 0, -1, -1, false, false, false, true, nullptr, "0"},
};
#undef AT
#undef NOFIELD

} // namespace

// The rows come in table order, which is the order in which attr_param_init adds the attributes to
// the class.
std::span<const ParamAttrRow> param_attr_rows() { return kRows; }

const ParamAttrRow *param_attr_row(symbol *name) {
    // The index is built at the first call and keyed by symbol pointer, so a lookup compares no
    // text; this works because gensym gives one pointer for one name. The rows are constants, so
    // the pointers handed out stay valid.
    static const std::unordered_map<symbol *, const ParamAttrRow *> by_name = [] {
        std::unordered_map<symbol *, const ParamAttrRow *> m;
        for (const ParamAttrRow &r : kRows)
            m[gensym(r.name)] = &r;
        return m;
    }();
    auto it = by_name.find(name);
    // A null name or one outside the table gives null, which field_answer and plain_set test for.
    return it == by_name.end() ? nullptr : it->second;
}

} // namespace qor
