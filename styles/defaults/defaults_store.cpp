/*
** styles/defaults/defaults_store.cpp
** The "defaults" class: definitions made from classes and from
** definition entries, the store of an object or its patcher before the
** global one, comparing an object's value with its default, copying a
** definition into another store and a prototype with a store's values.
*/
#include "styles/defaults/defaults_store.h"

#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/translation.h"

#include <cstddef>
#include <cstdio>

namespace {

// Keeps defaults of class attributes as definitions, which are attributes of a store object
// indexed by class and attribute name. defaults_register fills the global store from a class: a
// known definition is brought up to date, a new one is built from the class's properties and
// prototype and then added. Reads ask one scoped store, the object's or its patcher's, before the
// global one, and a scoped store gains definitions as copies of global ones. A value of several
// atoms is a single atom holding an array object; the store frees that object itself, so whoever
// copies a value must clone it.
constexpr qlong kClassSlots = 13;

qorclass *s_defaults_class = nullptr;
object *s_global = nullptr;

symbol *sym(const char *s) { return gensym(s); }

// The names the look-up of a default uses on every call, made once.
struct LookupSymbols {
    symbol *defaults = gensym("defaults"), *patcher = gensym("#P"), *value = gensym("value");
    symbol *getatoms = gensym("getatoms");
};
// Built on the first call rather than at program load, so gensym does not run during static
// initialisation.
const LookupSymbols &names() {
    static const LookupSymbols s;
    return s;
}

// Null when the property is missing, empty or not a symbol. The atoms are allocated for the caller
// and freed here on every path; the symbol outlives them.
symbol *class_prop_sym(qorclass *c, symbol *attr, const char *prop) {
    qlong n = 0;
    atom *a = nullptr;
    symbol *out = nullptr;
    if (class_attr_attr_getvalueof(c, attr, gensym(prop), &n, &a) == QERR_NONE && n > 0 &&
        atom_gettype(a) == ATOM_SYM)
        out = atom_getsym(a);
    if (a)
        sysmem_freeptr(a);
    return out;
}

// A missing property reads as 0, so a flag the class does not set counts as off.
qlong class_prop_long(qorclass *c, symbol *attr, const char *prop) {
    qlong n = 0;
    atom *a = nullptr;
    qlong out = 0;
    if (class_attr_attr_getvalueof(c, attr, gensym(prop), &n, &a) == QERR_NONE && n > 0)
        out = atom_getlong(a);
    if (a)
        sysmem_freeptr(a);
    return out;
}

t_defaults *record(object *store) { return reinterpret_cast<t_defaults *>(store); }

// False for everything until the class is registered, which lets the public functions take a null
// or foreign object without reading it as a store record.
bool is_store(object *x) { return x && s_defaults_class && object_class(x) == s_defaults_class; }

// "jpatcher" reads as "Patcher" wherever a category is shown.
symbol *category_of(symbol *classname) {
    return classname == sym("jpatcher") ? sym("Patcher") : classname;
}

// Numbers and symbols are copied as they are. An object is cloned, so that the two holders can
// each free their own.
atom cloned(const atom &value) {
    atom out = value;
    if (atom_gettype(&value) == ATOM_OBJ && atom_getobj(&value))
        atom_setobj(&out, object_clone(static_cast<object *>(atom_getobj(&value))));
    return out;
}

// The store a patcher or object keeps of its own under "defaults".
object *own_store(object *x) {
    void *own = nullptr;
    return x && object_obex_lookup(x, names().defaults, &own) == QERR_NONE &&
                   is_store(static_cast<object *>(own))
               ? static_cast<object *>(own)
               : nullptr;
}

object *patcher_of(object *x) {
    void *p = nullptr;
    return x && object_obex_lookup(x, names().patcher, &p) == QERR_NONE ? static_cast<object *>(p)
                                                                    : nullptr;
}

// The definition an object's attribute takes its default from.
object *definition_for(object *x, symbol *attrname) {
    symbol *cls = object_classname(x);
    object *store = own_store(x);
    if (!store)
        store = own_store(patcher_of(x));
    object *found = store ? defaults_class_attr_get(store, cls, attrname) : nullptr;
    return found ? found : defaults_class_attr_get(s_global, cls, attrname);
}

void add_property(object *definition, const char *name, const char *type, qlong argc,
                  atom *argv) {
    // The definition takes the property over only when object_addattr succeeds; on failure it is
    // freed here.
    object *property = attribute_new_atoms(sym(name), sym(type), 0, argc, argv);
    if (property && object_addattr(definition, property) != QERR_NONE)
        object_free(property);
}

void add_sym(object *definition, const char *name, symbol *value) {
    atom a;
    // A null symbol is stored as the empty one, so the property exists either way.
    atom_setsym(&a, value ? value : sym(""));
    add_property(definition, name, "symbol", 1, &a);
}

// Counts atoms, not bytes: an array of 4 colour components gives 4, a plain number or symbol gives
// 1.
qlong value_size(const atom &value) {
    if (atom_gettype(&value) == ATOM_OBJ && atom_getobj(&value))
        return qlong(reinterpret_cast<intptr_t>(
            object_method(static_cast<object *>(atom_getobj(&value)), sym("getsize"))));
    return 1;
}

// Needs d_classes and the definitions still alive, as it finds the value objects through them.
// Freed values stay in the definitions, so none may be read afterwards.
void free_value_objects(t_defaults *x) {
    if (!x->d_classes)
        return;
    qlong count = 0;
    symbol **classes = nullptr;
    hashtab_getkeys(x->d_classes, &count, &classes);
    for (qlong i = 0; i < count; ++i) {
        void *table = nullptr;
        hashtab_lookup(x->d_classes, classes[i], &table);
        qlong n = 0;
        symbol **names = nullptr;
        if (table)
            hashtab_getkeys(static_cast<hashtab *>(table), &n, &names);
        for (qlong j = 0; j < n; ++j) {
            void *definition = nullptr;
            hashtab_lookup(static_cast<hashtab *>(table), names[j], &definition);
            atom value;
            if (definition && qor::defaults_value(static_cast<object *>(definition), &value) &&
                atom_gettype(&value) == ATOM_OBJ && atom_getobj(&value))
                object_free(atom_getobj(&value));
        }
        if (names)
            sysmem_freeptr(names);
    }
    if (classes)
        sysmem_freeptr(classes);
}

void *defaults_alloc() {
    auto *x = static_cast<t_defaults *>(object_alloc(s_defaults_class));
    if (!x)
        return nullptr;
    x->d_classes = hashtab_new(0);
    if (x->d_classes)
        hashtab_readonly(x->d_classes, 1);
    x->d_transaction = 0;
    x->d_transactions = nullptr;
    (void)object_register_unique(sym("nobox"), symbol_unique(), x);
    // The store is registered under a unique name and attached to itself; defaults_free undoes
    // both.
    object_attach_byptr(x, x);
    return x;
}

// The value objects go first, since the class table is the way to reach them. The class table
// holds definitions by reference, so freeing it leaves the definitions themselves to the store.
void defaults_free(t_defaults *x) {
    object_detach_byptr(x, x);
    free_value_objects(x);
    if (x->d_transactions) {
        object_free(x->d_transactions);
        x->d_transactions = nullptr;
    }
    if (x->d_classes)
        object_free(x->d_classes);
    object_unregister(x);
    // With the pointer cleared, defaults_peekinstance reports no store and the next
    // defaults_getinstance makes a new one.
    if (&x->d_ob == s_global)
        s_global = nullptr;
}

// Takes the notifications a store receives as its own client; none calls for any action.
void defaults_notify(t_defaults *, symbol *, symbol *, void *, void *) {}

qlong defaults_command_enable(t_defaults *, symbol *) { return 1; }

// Adapts the message's record pointer to the object pointer the public function takes.
void defaults_dumpclass_method(t_defaults *x, symbol *classname, symbol *name_space) {
    defaults_dumpclass(&x->d_ob, classname, name_space);
}

} // namespace

namespace qor {

// The atom is copied out before the list is freed. An object inside it is only borrowed: it still
// belongs to the definition, and the caller must clone it to keep it.
bool defaults_value(object *definition, atom *value) {
    qlong count = 0;
    atom *atoms = nullptr;
    if (!definition ||
        object_attr_getvalueof(definition, gensym("value"), &count, &atoms) != QERR_NONE)
        return false;
    const bool found = count > 0 && atoms;
    if (found)
        *value = atoms[0];
    if (atoms)
        sysmem_freeptr(atoms);
    return found;
}

} // namespace qor

extern "C" {

// Repeated calls return at once, so functions that need the class call this without checking
// first.
void defaults_initclass(void) {
    if (s_defaults_class)
        return;
    qorclass *c = class_new("defaults", qor::as_method(defaults_alloc),
                            qor::as_method(defaults_free), sizeof(t_defaults), nullptr, 0);
    if (!c)
        return;
    // Names the field where the class keeps an instance's named entries and added attributes,
    // which is where the definitions live.
    class_obexoffset_set(c, offsetof(t_defaults, d_obex));
    class_addmethod(c, qor::as_method(defaults_dumpclass_method), "dumpclass", ATOM_SYM,
                    ATOM_DEFSYM, 0);
    class_addmethod(c, qor::as_method(defaults_command_enable), "command_enable", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(defaults_notify), "notify", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(defaults_initnameddefault), "initnameddefault", ATOM_CANT,
                    0);
    class_addmethod(c, qor::as_method(defaults_createoverriddenprototype),
                    "createoverriddenprototype", ATOM_CANT, 0);
    qor::defaults_addsavedmethods(c);
    class_register(sym("nobox"), c);
    s_defaults_class = c;
}

object *defaults_new(void) {
    defaults_initclass();
    return static_cast<object *>(object_new(sym("nobox"), sym("defaults")));
}

object *defaults_getinstance(void) {
    if (!s_global) {
        s_global = defaults_new();
        if (s_global)
            sym("defs")->thing = s_global;
    }
    return s_global;
}

object *defaults_peekinstance(void) { return s_global; }

symbol *defaults_sym(symbol *classname, symbol *attrname) {
    if (!classname || !attrname)
        return nullptr;
    char name[256];
    const int n = std::snprintf(name, sizeof name, "%s_%s", classname->name, attrname->name);
    // snprintf returns the full length wanted, so a cut name is noticed. A class name of 100 bytes
    // and an attribute name of 154 make 255 with the underscore and fit; one byte more gives 256
    // and is refused, as a cut name could match another default's.
    if (n < 0 || size_t(n) >= sizeof name) {
        error("defaults: the name %s_%s is too long for a default", classname->name,
              attrname->name);
        return nullptr;
    }
    return gensym(name);
}

// On success the definition holds the value's object itself, not a clone. A null result means it
// was not taken and the caller still has to free it. The new definition belongs to no store until
// defaults_class_addattr adds it.
object *defaults_define(symbol *classname, symbol *attrname, symbol *label, symbol *style,
                        symbol *category, qlong enumcount, atom *enumvals, atom *value) {
    symbol *name = defaults_sym(classname, attrname);
    if (!name || !value)
        return nullptr;
    // Reading and setting the definition goes through defaults_attr_get and defaults_attr_set,
    // which keep the real value in its "value" property.
    object *definition = attribute_new(name, sym("atom"), 0, qor::as_method(defaults_attr_get),
                                       qor::as_method(defaults_attr_set));
    if (!definition)
        return nullptr;
    const bool is_object = atom_gettype(value) == ATOM_OBJ;
    add_property(definition, "value", is_object ? "object" : "atom", 1, value);
    add_sym(definition, "label", label && label->name[0] ? symbol_tr(label) : sym(""));
    add_sym(definition, "style", style);
    add_sym(definition, "classname", classname);
    add_sym(definition, "attrname", attrname);
    if (enumcount > 0 && enumvals)
        add_property(definition, "enumvals", "atom", enumcount, enumvals);
    // Without a category the class name serves, so definitions group by class.
    if (!category || !category->name[0])
        category = category_of(classname);
    add_sym(definition, "category", category);
    if (category == sym("Patcher")) {
        atom one;
        atom_setlong(&one, 1);
        add_property(definition, "category_first", "long", 1, &one);
    }
    // The class may not exist yet when a definition is made before any store, and its prototype is
    // needed next.
    defaults_initclass();
    if (dictionary *prototype = dictionary_prototypefromclass(s_defaults_class)) {
        // The prototype gets a clone because the definition keeps the original object. An older
        // entry of the same name is removed first, so a second definition replaces it.
        atom first = cloned(*value);
        if (dictionary_hasentry(prototype, name))
            dictionary_deleteentry(prototype, name);
        dictionary_appendatom(prototype, name, &first);
    }
    return definition;
}

// Null when the class lacks the attribute or marks it with "nodefaultname". The result is not yet
// in any store.
object *defaults_fromclass(qorclass *c, symbol *attrname) {
    if (!c || !attrname || !class_attr_get(c, attrname))
        return nullptr;
    if (class_prop_long(c, attrname, "nodefaultname"))
        return nullptr;
    symbol *classname = class_nameget(c);
    qlong enumcount = 0;
    atom *enumvals = nullptr;
    class_attr_attr_getvalueof(c, attrname, sym("enumvals"), &enumcount, &enumvals);
    atom value;
    // An attribute absent from the class's prototype starts with the default 0.
    atom_setlong(&value, 0);
    atom found;
    dictionary *prototype = dictionary_prototypefromclass(c);
    if (prototype && dictionary_getatom(prototype, attrname, &found) == QERR_NONE)
        value = cloned(found);
    object *definition =
        defaults_define(classname, attrname, class_prop_sym(c, attrname, "label"),
                        class_prop_sym(c, attrname, "style"), category_of(classname),
                        enumcount, enumvals, &value);
    // No definition took the clone over, so it is freed here.
    if (!definition && atom_gettype(&value) == ATOM_OBJ && atom_getobj(&value))
        object_free(atom_getobj(&value));
    if (enumvals)
        sysmem_freeptr(enumvals);
    return definition;
}

// Refreshes what the class decides and keeps what the store already has: a label that is not empty
// stays, the style changes only if the class names one, and the category is always set again.
void defaults_update(object *store, symbol *classname, symbol *attrname, qorclass *c) {
    object *definition = defaults_class_attr_get(store, classname, attrname);
    if (!definition || !c || !class_attr_get(c, attrname))
        return;
    symbol *label = object_attr_getsym(definition, sym("label"));
    if (!label || !label->name[0]) {
        symbol *own = class_prop_sym(c, attrname, "label");
        char text[256];
        // An attribute "size" of class "dial" that has no label of its own becomes "size (dial)".
        // Text past 255 bytes is cut.
        std::snprintf(text, sizeof text, "%s (%s)", own ? own->name : attrname->name,
                      classname->name);
        object_attr_setsym(definition, sym("label"), gensym(text));
    }
    if (symbol *style = class_prop_sym(c, attrname, "style"); style && style->name[0])
        object_attr_setsym(definition, sym("style"), style);
    object_attr_setsym(definition, sym("category"), category_of(classname));
    atom classvalue, ownvalue;
    dictionary *prototype = dictionary_prototypefromclass(c);
    if (!prototype || dictionary_getatom(prototype, attrname, &classvalue) != QERR_NONE ||
        !qor::defaults_value(definition, &ownvalue))
        return;
    // The stored value survives while its atom count fits the class. A stored colour of 4 atoms
    // stays when the class has 4; a stored one of 3 gives way to the class's 4.
    if (value_size(classvalue) == value_size(ownvalue))
        return;
    atom replacement = cloned(classvalue);
    object_attr_setvalueof(definition, sym("value"), 1, &replacement);
    // The old object is freed only after the definition holds the replacement, so the definition
    // never points at freed memory.
    if (atom_gettype(&ownvalue) == ATOM_OBJ && atom_getobj(&ownvalue))
        object_free(atom_getobj(&ownvalue));
}

// Calling it again for the same attribute updates the definition instead of adding a second one.
void defaults_register(qorclass *c, object *attr) {
    if (!c || !attr)
        return;
    auto *name = static_cast<symbol *>(object_method(attr, sym("getname")));
    object *store = defaults_getinstance();
    if (!name || !store)
        return;
    symbol *classname = class_nameget(c);
    if (defaults_class_attr_get(store, classname, name))
        defaults_update(store, classname, name, c);
    else if (object *definition = defaults_fromclass(c, name))
        defaults_class_addattr(store, classname, definition);
}

// The store takes the definition over as its attribute. It must carry an "attrname" property,
// which becomes its key in the class table.
void defaults_class_addattr(object *store, symbol *classname, object *definition) {
    if (!is_store(store) || !classname || !definition)
        return;
    t_defaults *x = record(store);
    void *attrs = nullptr;
    if (object_obex_lookup(definition, sym("attributes"), &attrs) == QERR_NONE && attrs)
        hashtab_readonly(static_cast<hashtab *>(attrs), 1);
    auto *name = static_cast<symbol *>(object_method(definition, sym("getname")));
    // A definition of the same name makes room first, and the table entry stored at the end then
    // replaces the pointer to it.
    if (object_attr_get(store, name))
        object_deleteattr(store, name);
    if (object_addattr(store, definition) != QERR_NONE)
        return;
    void *table = nullptr;
    if (hashtab_lookup(x->d_classes, classname, &table) != QERR_NONE || !table) {
        table = hashtab_new(kClassSlots);
        if (!table)
            return;
        hashtab_readonly(static_cast<hashtab *>(table), 1);
        // Values are held by reference because the definitions are already owned as attributes; a
        // table that freed them too would free each twice.
        hashtab_flags(static_cast<hashtab *>(table), HASHTAB_REFERENCE);
        hashtab_store(x->d_classes, classname, table);
    }
    symbol *attrname = object_attr_getsym(definition, sym("attrname"));
    // The key is the bare attribute name, such as "size", while the store's attribute carries the
    // full name, such as "dial_size".
    hashtab_store(static_cast<hashtab *>(table), attrname, definition);
}

object *defaults_class_attr_get(object *store, symbol *classname, symbol *attrname) {
    if (!is_store(store) || !classname || !attrname)
        return nullptr;
    void *table = nullptr, *definition = nullptr;
    if (hashtab_lookup(record(store)->d_classes, classname, &table) != QERR_NONE || !table)
        return nullptr;
    // The result code can be ignored: definition starts as null and stays so when the name is not
    // found.
    hashtab_lookup(static_cast<hashtab *>(table), attrname, &definition);
    return static_cast<object *>(definition);
}

// The caller gets atoms of its own in both cases: a copy of the array's atoms, or one atom in
// memory from atom_alloc.
qerr defaults_attr_get(object *, object *attr, qlong *argc, atom **argv) {
    atom value;
    if (!argc || !argv || !qor::defaults_value(attr, &value))
        return QERR_GENERIC;
    if (atom_gettype(&value) == ATOM_OBJ && atom_getobj(&value)) {
        // The array may need more room than the caller's buffer has, so that buffer is released
        // and copyatoms starts from none.
        if (*argv && *argc > 0)
            sysmem_freeptr(*argv);
        *argc = 0;
        *argv = nullptr;
        object_method(static_cast<object *>(atom_getobj(&value)), sym("copyatoms"), argc, argv);
        return QERR_NONE;
    }
    char allocated = 0;
    if (atom_alloc(argc, argv, &allocated) != QERR_NONE)
        return QERR_OUTOFMEM;
    **argv = value;
    *argc = 1;
    return QERR_NONE;
}

qerr defaults_attr_getvalueof(object *x, symbol *attrname, qlong *argc, atom **argv,
                              qlong *owned) {
    if (owned)
        *owned = 0;
    if (!x || !attrname || !argc || !argv)
        return QERR_GENERIC;
    object *definition = definition_for(x, attrname);
    *argc = 0;
    *argv = nullptr;
    // One read of "value": a plain value is handed out as read, an array
    // hands out its own atoms.
    if (!definition ||
        object_attr_getvalueof(definition, names().value, argc, argv) != QERR_NONE || *argc < 1) {
        if (*argv)
            sysmem_freeptr(*argv);
        *argc = 0;
        *argv = nullptr;
        return QERR_GENERIC;
    }
    // The array is read from the atom before its one-atom list is freed. The atoms handed out are
    // the array's own storage, so *owned stays 0 and they hold only until the default changes.
    if (atom_gettype(*argv) == ATOM_OBJ && atom_getobj(*argv)) {
        auto *array = static_cast<object *>(atom_getobj(*argv));
        sysmem_freeptr(*argv);
        *argc = 0;
        *argv = nullptr;
        object_method(array, names().getatoms, argc, argv);
        return QERR_NONE;
    }
    if (owned)
        *owned = 1;
    return QERR_NONE;
}

// Returns 1 only when the count and every atom agree. An attribute without a default gives 0, the
// same as one that differs.
qlong defaults_comparevalue(object *x, symbol *attrname) {
    qlong dcount = 0, owned = 0;
    atom *datoms = nullptr;
    if (defaults_attr_getvalueof(x, attrname, &dcount, &datoms, &owned) != QERR_NONE)
        return 0;
    qlong count = 0;
    atom *atoms = nullptr;
    bool same = object_attr_getvalueof(x, attrname, &count, &atoms) == QERR_NONE &&
                count == dcount;
    for (qlong i = 0; same && i < count; ++i)
        same = atom_equal(atoms + i, datoms + i);
    if (atoms)
        sysmem_freeptr(atoms);
    // An array default's atoms belong to the store, and freeing them here would break the default.
    if (owned && datoms)
        sysmem_freeptr(datoms);
    return same ? 1 : 0;
}

// Gives a store its own definition to change without touching the global one. An existing one is
// returned as it is; null means the global store has none to copy.
object *defaults_initnameddefault(object *store, symbol *classname, symbol *attrname) {
    if (!is_store(store))
        return nullptr;
    if (object *own = defaults_class_attr_get(store, classname, attrname))
        return own;
    object *global = defaults_class_attr_get(defaults_getinstance(), classname, attrname);
    auto *copy = global ? static_cast<object *>(object_clone(global)) : nullptr;
    if (!copy)
        return nullptr;
    defaults_class_addattr(store, classname, copy);
    atom value;
    if (qor::defaults_value(copy, &value) && atom_gettype(&value) == ATOM_OBJ &&
        atom_getobj(&value)) {
        // The copied definition still holds the global one's array. It gets a clone, as otherwise
        // a change in one store would show in the other and both would free the same array.
        atom own = cloned(value);
        object_attr_setvalueof(copy, sym("value"), 1, &own);
    }
    return copy;
}

// Starts from a copy of the class's prototype and lays the store's values over it, leaving the
// prototype untouched. A store without definitions for the class yields the plain copy; the caller
// owns the dictionary.
dictionary *defaults_createoverriddenprototype(object *store, qorclass *c) {
    dictionary *prototype = c ? dictionary_prototypefromclass(c) : nullptr;
    if (!prototype || !is_store(store))
        return nullptr;
    dictionary *d = dictionary_new();
    if (!d)
        return nullptr;
    dictionary_readonly(d, 1);
    dictionary_copyunique(d, prototype);
    void *table = nullptr;
    if (hashtab_lookup(record(store)->d_classes, class_nameget(c), &table) != QERR_NONE || !table)
        return d;
    qlong n = 0;
    symbol **names = nullptr;
    hashtab_getkeys(static_cast<hashtab *>(table), &n, &names);
    for (qlong i = 0; i < n; ++i) {
        void *definition = nullptr;
        atom value;
        hashtab_lookup(static_cast<hashtab *>(table), names[i], &definition);
        // A definition without a value leaves the class's own entry in place.
        if (!definition || !qor::defaults_value(static_cast<object *>(definition), &value))
            continue;
        // The dictionary outlives this call and may outlive the store, so it gets its own clone of
        // an array.
        atom copy = cloned(value);
        if (dictionary_hasentry(d, names[i]))
            dictionary_deleteentry(d, names[i]);
        dictionary_appendatom(d, names[i], &copy);
    }
    if (names)
        sysmem_freeptr(names);
    return d;
}

} // extern "C"
