/*
** parameters/objects/object_parameter.cpp
** An object's parameter from its birth: the creation settings prepared at
** allocation, the record made from saved, class-wide and given settings
** when parameter mode turns on, and the "valueof" attribute that comes
** and goes with the mode. Turning the mode off keeps the record, so that
** turning it on again finds the same parameter.
*/
#include "parameters/mapping/mapping_facts_stamp.h"
#include "parameters/objects/attr_param.h"
#include "parameters/objects/object_parameter.h"
#include "parameters/record/param_object.h"

#include "core/classes/class_record.h"
#include "files/loading/document_internal.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/registry.h"
#include "qor/attrprops.h"
#include "qor/dictionary.h"
#include "qor/eventcontext.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/parameter.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstring>

using namespace qor;

namespace {

// Carries an object's parameter from allocation through switching the mode on and off. The init
// functions leave a small info dictionary in the object's extension; no record exists yet. Turning
// the mode on looks the record up or creates it, merging saved settings, class defaults and that
// info in this order of precedence, then adds the "valueof" attribute and registers the record
// unless a document is loading. Turning it off removes the attribute and marks the record bogus,
// which tells the next switch-on to attach it again. The extension holds the info, the record and
// the mappable value between calls.
bool parameter_enabled_class(object *x) {
    qorclass *c = object_class(x);
    return c && (c->c_flags & CLASS_FLAG_PARAMETER_ENABLED);
}

object *box_of(object *x) {
    // The lookup's result is ignored because box stays null when there is no entry; callers test
    // for that.
    object *box = nullptr;
    object_obex_lookup(x, object_param_syms().box_key, reinterpret_cast<void **>(&box));
    return box;
}

dictionary *sub(dictionary *d, symbol *key) {
    object *o = nullptr;
    // A null dictionary is accepted so that calls can follow a lookup that found nothing. The
    // result is still owned by its parent.
    if (!d || dictionary_getdictionary(d, key, &o) != QERR_NONE)
        return nullptr;
    return reinterpret_cast<dictionary *>(o);
}

void hide_mappable(object *x) {
    const ObjectParamSymbols &k = object_param_syms();
    if (!object_attr_get(x, k.parameter_mappable))
        return;
    // The class switch's setter stores the 0 in the extension and reports changed mapping facts,
    // so no record is needed here.
    object_attr_setlong(x, k.parameter_mappable, 0);
    object_parameter_set_dummy_visible(x, k.parameter_mappable, false);
}

// Takes one entry out of the settings and sets it on the record; true
// when it was there.
bool take(dictionary *s, param_object *x, symbol *key) {
    if (!dictionary_hasentry(s, key))
        return false;
    dictionary_getattribute(s, key, key, &x->ob);
    // Removing the entry keeps the final loop of apply_settings from setting the same attribute a
    // second time.
    dictionary_deleteentry(s, key);
    return true;
}

// Saved settings lose to nothing but an init info that forces the type.
void merge_initinfo(object *owner, dictionary *s) {
    const ObjectParamSymbols &k = object_param_syms();
    dictionary *info = nullptr;
    object_obex_lookup(owner, k._parameter_initinfo, reinterpret_cast<void **>(&info));
    if (!info)
        return;
    // Only keys that the settings lack are copied, so saved and class values stay ahead of the
    // init info.
    dictionary_copyunique(s, info);
    qlong type_enable = -1;
    atom type;
    // With a saved type of 1 and an info of type 0, a type_enable of 2 leaves the saved 1 in
    // place, while 0 or 3 replaces it with 0. An info without a type forces nothing.
    if (dictionary_getlong(info, k.parameter_type_enable, &type_enable) == QERR_NONE &&
        (type_enable == 0 || type_enable == 3) &&
        dictionary_getatom(info, k.parameter_type, &type) == QERR_NONE) {
        dictionary_appendlong(s, k.parameter_type_enable, type_enable);
        dictionary_appendatom(s, k.parameter_type, &type);
    }
    // Chucking takes the entry out without freeing it, so the free below is the single one. The
    // info is used up by the first record made.
    object_obex_chuck(owner, k._parameter_initinfo);
    object_free(info);
}

// Runs after the settings' own minimum and maximum were taken, so a range declared by the owner
// replaces them. Owners without a parameter_minmax attribute are left alone.
void apply_owner_range(object *owner, param_object *x, bool type_given) {
    const ObjectParamSymbols &k = object_param_syms();
    if (!object_attr_get(owner, k.parameter_minmax))
        return;
    // This also steers create: with no type given, a parameter-enabled class whose
    // parameter_hasminmax is now 1 ends up as a float rather than a blob.
    if (!type_given && object_parameter_enable_inmapping())
        object_attr_setlong(owner, k.parameter_hasminmax, 1);
    if (!object_attr_getlong(owner, k.parameter_hasminmax))
        return;
    double range[2] = {0, 0};
    // Both ends are needed; with fewer than two values the record keeps the range it had.
    if (object_attr_getdouble_array(owner, k.parameter_minmax, 2, range) >= 2) {
        x->mmin = range[0];
        x->mmax = range[1];
    }
    if (x->type != PARAM_TYPE_ENUM)
        return;
    object *attr = object_attr_get(owner, k.parameter_minmax);
    object *getter = attr ? static_cast<object *>(object_attr_getobj(attr, k.enumgetter)) : nullptr;
    using ItemGetter = qerr (*)(object *, qlong *, atom **, qlong);
    if (!getter)
        return;
    auto fn = reinterpret_cast<ItemGetter>(getter);
    qlong argc = 0;
    atom *argv = nullptr;
    if (fn(owner, &argc, &argv, 0) == QERR_NONE && argc > 0)
        object_attr_setvalueof(x, gensym("parameter_range"), argc, argv);
    // The list is released whatever the call returned, since it may have been allocated even when
    // the result is an error or empty.
    if (argv)
        sysmem_freeptr(argv);
}

void apply_settings(param_object *x, dictionary *s) {
    const ObjectParamSymbols &k = object_param_syms();
    double real = 0;
    if (dictionary_getfloat(s, k.parameter_qorval, &real) == QERR_NONE) {
        // The conversion works on the record, so type, range and exponent must be set before this.
        // Create takes them out of the settings first for that reason.
        const double linear = param_object_real2linear(x, real);
        x->liveval = x->automation_value = linear;
    } else {
        x->liveval = x->automation_value = 0;
    }
    dictionary_deleteentry(s, k.parameter_qorval);
    symbol *longname = nullptr;
    // The name goes straight into the field. Setting it through "valueof", which registers the
    // record, waits until object_parameter_enable_set.
    if (dictionary_getsym(s, k.parameter_longname, &longname) == QERR_NONE && longname)
        x->longname = longname;
    dictionary_deleteentry(s, k.parameter_longname);
    // These two are set ahead of the loop, which follows whatever order the dictionary gives its
    // keys.
    take(s, x, k.parameter_linknames);
    take(s, x, k.parameter_initial_enable);
    qlong n = 0;
    symbol **keys = nullptr;
    // What remains is set by name, each key doubling as the attribute name. The key array is a
    // separate allocation and has to be given back.
    if (dictionary_getkeys(s, &n, &keys) == QERR_NONE && keys) {
        for (qlong i = 0; i < n; i++)
            dictionary_getattribute(s, keys[i], keys[i], &x->ob);
        dictionary_freekeys(s, n, keys);
    }
}

param_object *create(object *owner) {
    const ObjectParamSymbols &k = object_param_syms();
    param_object *x = param_object_new(owner);
    if (!x) {
        object_error(owner, "%s: could not create parameter object",
                     object_classname(owner)->name);
        return nullptr;
    }
    object *box = box_of(owner);
    // When the owner sits inside a separate box, the record is attached to that box too; an owner
    // that is its own box skips this.
    if (box && box != owner)
        object_attach_byptr_register(x, box, k.nobox);
    x->enabled = 1;
    // The owner's extension keeps the record until a hub takes it over at
    // registration; a record never registered goes with its owner.
    object_obex_store(owner, k._parameter, x);

    // The saved settings come back detached from their parent, so this function owns them and
    // frees them at the end.
    dictionary *s = object_parameter_process_obex(owner);
    dictionary *proto = dictionary_prototypefromclass(object_class(owner));
    // The class defaults belong to the prototype and serve every object of the class. They are
    // copied or cloned, because the entries of s are deleted and s is freed below.
    if (dictionary *defaults = sub(proto, k.parameter_prototype)) {
        if (s)
            dictionary_copyunique(s, defaults);
        else
            s = dictionary_clone(defaults);
    }
    // An empty dictionary is still needed, as the init info is merged into it.
    if (!s)
        s = dictionary_new();
    bool type_given = false;
    if (s) {
        merge_initinfo(owner, s);
        take(s, x, k.parameter_type_enable);
        type_given = take(s, x, k.parameter_type);
        take(s, x, k.parameter_mmin);
        take(s, x, k.parameter_mmax);
        take(s, x, k.parameter_exponent);
    }
    apply_owner_range(owner, x, type_given);
    if (s) {
        apply_settings(x, s);
        object_free(s);
    } else {
        x->liveval = x->automation_value = 0;
    }
    // No type came from saved settings, class defaults or init info, so one is chosen: float for a
    // parameter-enabled class with parameter_hasminmax set, blob for the rest.
    if (!type_given) {
        const bool numeric = parameter_enabled_class(owner) &&
                             object_attr_getlong(owner, k.parameter_hasminmax) != 0;
        object_attr_setlong(x, k.parameter_type, numeric ? PARAM_TYPE_FLOAT : PARAM_TYPE_BLOB);
    }
    return x;
}

// A null and an empty hub name both count as unregistered.
bool registered(param_object *x) { return x->hubname && x->hubname->name[0]; }

} // namespace

extern "C" {

qerr object_parameter_init_flags(object *x, qlong type, qlong flags) {
    const ObjectParamSymbols &k = object_param_syms();
    if (!x || !object_obex_enforce(x))
        return QERR_GENERIC;
    // The info is read only while a record is being created, so once there is a record a new one
    // would have no effect.
    if (param_object_from_owner(x))
        return QERR_NONE;
    // Any object can be bound to this symbol, so its class is checked before it is treated as a
    // dictionary.
    if (object *d = static_cast<object *>(gensym("#D")->thing))
        if (object_classname(d) == gensym("dictionary"))
            object_parameter_process_boxdict(x, reinterpret_cast<dictionary *>(d));
    dictionary *info = dictionary_new();
    if (!info)
        return QERR_NONE;
    // A type of -1 means undecided and is left out, which lets create choose when no other source
    // names a type.
    if (type != -1)
        dictionary_appendlong(info, k.parameter_type, type);
    // The value stored here decides who wins in merge_initinfo. For a blob in a class without the
    // parameter flag it is 3, so the blob type beats a saved one; for a parameter-enabled class it
    // is 2, and a saved type stands. A non-blob type in a plain class stores no value.
    if (flags & 1) {
        dictionary_appendlong(info, k.parameter_type_enable, 0);
        if (type == PARAM_TYPE_BLOB)
            hide_mappable(x);
    } else if (parameter_enabled_class(x)) {
        dictionary_appendlong(info, k.parameter_type_enable, 2);
    } else if (type == PARAM_TYPE_BLOB) {
        dictionary_appendlong(info, k.parameter_type_enable, 3);
        hide_mappable(x);
    }
    // A repeated init replaces the earlier info, so the last call counts and the old dictionary is
    // not leaked.
    object *previous = nullptr;
    if (object_obex_lookup(x, k._parameter_initinfo, reinterpret_cast<void **>(&previous)) ==
            QERR_NONE &&
        previous) {
        object_obex_chuck(x, k._parameter_initinfo);
        object_free(previous);
    }
    // A failed store leaves the dictionary with this function, which frees it; the call still
    // reports success.
    if (object_obex_store(x, k._parameter_initinfo, info) != QERR_NONE)
        object_free(info);
    return QERR_NONE;
}

qerr object_parameter_init(object *x, qlong type) { return object_parameter_init_flags(x, type, 0); }

qerr object_parameter_alloc(void *x) {
    return object_parameter_init_flags(static_cast<object *>(x), -1, 0);
}

param_object *object_parameter_getparameter(object *x) { return param_object_from_owner(x); }

param_object *object_parameter_lookup(object *x, qlong make) {
    if (!x)
        return nullptr;
    if (param_object *found = param_object_from_owner(x))
        return found;
    // Callers that merely ask pass 0, so a query does not give the object a record.
    return make ? create(x) : nullptr;
}

qerr object_parameter_enable_get(object *x, object *, qlong *argc, atom **argv) {
    param_object *record = param_object_from_owner(x);
    char alloc = 0;
    if (!argc || !argv || atom_alloc(argc, argv, &alloc) != QERR_NONE)
        return QERR_GENERIC;
    // An object without a record reads as off, and reading does not create one.
    atom_setlong(*argv, record ? record->enabled : 0);
    *argc = 1;
    return QERR_NONE;
}

qerr object_parameter_enable_set(object *x, object *, qlong argc, atom *argv) {
    const qlong on = argc > 0 && argv ? atom_getlong(argv) : 0;
    // A missing value counts as 0. Switching off an object that has no record creates nothing and
    // returns before the notice below is set up.
    param_object *record = object_parameter_lookup(x, on != 0);
    if (!record)
        return QERR_NONE;
    // What the mapping overlay shows of the box changes either way.
    struct Told {
        // Being a destructor, this runs on each return further down, including the failed enable,
        // and after the record has changed.
        ~Told() { qor::mapping::facts_changed(); }
    } told;
    record->enabled = on ? 1 : 0;
    if (!on) {
        // The mark must outlive object_parameter_free, which removes the attribute but keeps the
        // record for the next switch-on.
        record->bogus = 1;
        object_parameter_free(x);
        return QERR_NONE;
    }
    const ObjectParamSymbols &k = object_param_syms();
    record->owner = x;
    // Switching on twice finds the attribute in place and does not add another.
    if (!object_attr_get(x, k.valueof) && object_parameter_enable(x, record) != QERR_NONE)
        return QERR_GENERIC;
    if (record->bogus == 1) {
        // Detaching first keeps a returning record from being attached to its owner twice.
        object_detach_byptr(x, record);
        object_attach_byptr(x, record);
        record->bogus = 0;
    }
    if (!registered(record)) {
        object_attr_setlong(record, k.parameter_type, record->type);
        if (object *valueof = object_attr_get(x, k.valueof)) {
            object_attr_setvalueof(valueof, k.parameter_scriptname, 0, nullptr);
            object_attr_setsym(valueof, k.parameter_longname, record->longname);
        }
        // Setting the long name registers the record, but an empty name
        // changes nothing: a box given parameter mode in an open patcher
        // would join its device only when the document was opened again.
        // Registered now, it takes its box's scripting name. A document
        // being read registers its records once it has loaded.
        if (!registered(record) && !qor::loader_inload())
            param_object_reregister(record);
    }
    return QERR_NONE;
}

qerr object_parameter_mappable_get(object *x, object *, qlong *argc, atom **argv) {
    qlong v = 1;
    // Without a stored value the parameter counts as mappable.
    if (object_obex_lookuplong(x, object_param_syms().parameter_mappable, &v) != QERR_NONE)
        v = 1;
    char alloc = 0;
    if (!argc || !argv || atom_alloc(argc, argv, &alloc) != QERR_NONE)
        return QERR_GENERIC;
    atom_setlong(*argv, v);
    *argc = 1;
    return QERR_NONE;
}

qerr object_parameter_mappable_set(object *x, object *, qlong argc, atom *argv) {
    const qlong v = argc > 0 && argv ? atom_getlong(argv) : 1;
    // The value lives in the extension rather than the record, so it can be set before parameter
    // mode is ever turned on.
    object_obex_storelong(x, object_param_syms().parameter_mappable, v);
    qor::mapping::facts_changed();
    return QERR_NONE;
}

qerr object_parameter_enable(object *x, param_object *record) {
    const ObjectParamSymbols &k = object_param_syms();
    if (!x || !record)
        return QERR_GENERIC;
    object *valueof = attr_param_new(x, k.valueof, gensym("float64"), 0,
                                     as_method(object_valueof_get), as_method(object_valueof_set));
    if (!valueof)
        return QERR_GENERIC;
    if (object_addattr(x, valueof) != QERR_NONE) {
        // Until object_addattr succeeds the attribute has no other owner, so it is freed here.
        object_free(valueof);
        return QERR_GENERIC;
    }
    // Attaching by pointer asks for a registered object.
    object_register_unique(k.nobox, symbol_unique(), valueof);
    object_attach_byptr(x, valueof);
    object_attr_setchar(valueof, k.parameter_type_enable, record->type_enable);
    object_attr_setchar(valueof, k.parameter_initial_editable, 1);
    record->valueof = valueof;
    record->valueof_valid = 1;
    // Null and method_false both count as no override. The call comes after the settings above, so
    // the owner can change them and has the last word.
    if (method m = object_getmethod(x, k.parameter_attr_override);
        m && m != reinterpret_cast<method>(method_false))
        object_method(x, k.parameter_attr_override, valueof);
    object_parameter_enable_dummy_attrs(x);
    return QERR_NONE;
}

void object_parameter_free(object *x) {
    const ObjectParamSymbols &k = object_param_syms();
    if (!x)
        return;
    // Undoes object_parameter_enable: the mirror attributes go first, while "valueof" still
    // exists.
    object_parameter_disable_dummy_attrs(x);
    if (param_object *record = param_object_from_owner(x)) {
        // The record keeps hearing its owner, so that an owner freed while
        // parameter mode is off is never reached through the record.
        param_object_clear_caches(record);
    }
    if (object *valueof = object_attr_get(x, k.valueof)) {
        // A class may have a "valueof" attribute of its own kind, which must not be deleted.
        if (attr_param_is(valueof)) {
            // The attribute is detached and unregistered while it still exists; object_deleteattr
            // comes last.
            object_detach_byptr(x, valueof);
            object_unregister(valueof);
            object_deleteattr(x, k.valueof);
        }
    }
}

void object_parameter_process_boxdict(object *, dictionary *d) {
    const ObjectParamSymbols &k = object_param_syms();
    if (!d)
        return;
    dictionary *target = sub(d, k.saved_object_attributes);
    // Without a nested attribute dictionary the entry is looked for at the top level.
    dictionary_deleteentry(target ? target : d, k.valueof);
}

dictionary *object_parameter_process_obex(object *x) {
    const ObjectParamSymbols &k = object_param_syms();
    dictionary *saved = nullptr;
    object_obex_lookup(x, k.saved_attribute_attributes, reinterpret_cast<void **>(&saved));
    // The box is asked only when the object has no saved dictionary at all, not when that
    // dictionary merely lacks "valueof".
    if (!saved)
        if (object *box = box_of(x))
            object_obex_lookup(box, k.saved_attribute_attributes,
                               reinterpret_cast<void **>(&saved));
    dictionary *settings = sub(saved, k.valueof);
    if (!settings)
        return nullptr;
    // The entry is handed over, not freed with the saved dictionary.
    dictionary_chuckentry(saved, k.valueof);
    atom exponent;
    // An exponent saved as the integer 0 becomes 1.0; a float, even 0.0, is left as saved.
    if (dictionary_getatom(settings, k.parameter_exponent, &exponent) == QERR_NONE &&
        exponent.a_type == ATOM_LONG && exponent.a_w.w_long == 0)
        dictionary_appendfloat(settings, k.parameter_exponent, 1.0);
    return settings;
}

qerr object_parameter_dictionary_process(object *x, dictionary *d) {
    if (!x || !d)
        return QERR_GENERIC;
    qlong n = 0;
    symbol **keys = nullptr;
    if (dictionary_getkeys(d, &n, &keys) == QERR_NONE && keys) {
        // The keys are a separate array, so entries can be deleted during the walk. The 11
        // characters compared are the whole prefix: "_parameter_x" goes, "parameter_x" stays.
        for (qlong i = 0; i < n; i++)
            if (std::strncmp(keys[i]->name, "_parameter_", 11) == 0)
                dictionary_deleteentry(d, keys[i]);
        dictionary_freekeys(d, n, keys);
    }
    // Runs after the deletions, so the remaining entries are the ones applied as attributes.
    attr_dictionary_process(x, d);
    return QERR_NONE;
}

} // extern "C"
