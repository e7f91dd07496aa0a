/*
** styles/fills/fill_attributes.cpp
** Declaring a fill attribute: the attribute marked as a fill, its
** "<attr>_dictionary" companion that reads and replaces the dictionary,
** one "<attr>_<key>" companion per dictionary key, an invisible "bgcolor"
** for a class that only paints with "bgfillcolor", and the fill saver.
*/
#include "styles/fills/fill_access.h"

#include "core/attributes/attr_fill.h"
#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/defer.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/styles.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Gives a class the companion attributes of one fill attribute and serves them from the fill's
// dictionary. class_attr_setfill is the entry: it marks the attribute, then installs accessors
// that are shared by every fill, so an accessor must first work out from the attribute it is
// called for which fill it belongs to. The whole-dictionary getter hands out a retained dictionary
// and its setter queues a copy, while the key accessors copy atoms out under the attribute lock or
// go through object_style_setfillattribute. The saver walks the object's attributes and writes the
// flat form of those marked as fills.
struct FillKey {
    const char *key;
    const char *type;
    qlong size;
};

// The companions in the order they are declared.
const FillKey fill_keys[] = {
    {"type", "symbol", 1},      {"color", "float64", 4},        {"color1", "float64", 4},
    {"color2", "float64", 4},   {"angle", "float32", 1},        {"proportion", "float32", 1},
    {"autogradient", "float32", 1}, {"pt1", "float64", 2},      {"pt2", "float64", 2},
};

symbol *joined(const char *format, symbol *a, const char *b) {
    // The name is cut at 255 characters, so two longer names that differ only past that point
    // would give the same symbol.
    char name[256];
    std::snprintf(name, sizeof name, format, a->name, b);
    return gensym(name);
}

symbol *attr_name(object *attr) {
    return static_cast<symbol *>(object_method(attr, gensym("getname")));
}

// The fill attribute a companion belongs to: "<attr>_dictionary" is the
// attribute's name less its suffix; key companions carry it as a property.
symbol *owner_of_dictionary(object *attr) {
    // For "bgfillcolor_dictionary", n is 22 and m is 11, so the first 11 characters,
    // "bgfillcolor", are kept. Only the length is tested, not the ending, so these accessors
    // belong on names built with this suffix.
    const char *name = attr_name(attr)->name;
    const char *suffix = "_dictionary";
    const size_t n = strlen(name), m = strlen(suffix);
    // A name no longer than the suffix leaves nothing for an owner; both accessors treat the null
    // as a failure.
    if (n <= m)
        return nullptr;
    return gensym(std::string(name, n - m).c_str());
}

void mark_invisible(qorclass *c, symbol *name, bool paint) {
    class_attr_addattr_parse(c, name, gensym("invisible"), gensym("long"), 0, "1");
    if (paint)
        class_attr_addattr_parse(c, name, gensym("paint"), gensym("long"), 0, "1");
}

// ---- "<attr>_dictionary" ----------------------------------------------

// The dictionary itself, retained: the reader releases it, so a painting
// thread keeps a valid dictionary while the main thread replaces the fill.
qerr dictionary_get(void *x, object *attr, qlong *argc, atom **argv) {
    symbol *fillattr = owner_of_dictionary(attr);
    // The retaining call takes and lets go of the attribute lock itself, so no lock is held from
    // here on and the added retain alone keeps d valid.
    dictionary *d = fillattr ? fill_getdictionary_retained(x, fillattr) : nullptr;
    if (!d) {
        cpost("couldn't get a fill dictionary\n");
        return QERR_GENERIC;
    }
    char alloc = 0;
    if (atom_alloc(argc, argv, &alloc) != QERR_NONE) {
        // No caller will receive the dictionary on this path, so the retain taken above has to be
        // given back here.
        object_release(d);
        return QERR_OUTOFMEM;
    }
    // The retain passes to the caller along with the atom.
    atom_setobj(*argv, d);
    *argc = 1;
    return QERR_NONE;
}

// Second half of dictionary_set. It owns the copy that arrives in the atom and frees it whether or
// not the write succeeds.
void dictionary_set_deferred(void *x, symbol *fillattr, short argc, atom *argv) {
    auto *copy = argc > 0 ? static_cast<dictionary *>(atom_getobj(argv)) : nullptr;
    if (!copy)
        return;
    // The lock spans both the write and the inherited flag, so a reader that takes it can't see
    // the new fill while it still counts as inherited.
    object_attr_lock(x);
    atom a;
    atom_setobj(&a, copy);
    // The flag is cleared only after a successful write; a failed one leaves the object on the
    // fill it had, inherited or not.
    if (object_attr_setvalueof(x, fillattr, 1, &a) == QERR_NONE)
        object_attr_setinherited(static_cast<object *>(x), fillattr, 0, 1);
    object_attr_unlock(x);
    object_free(copy);
}

// The caller's dictionary may be gone by the time the main thread runs the
// write, so a copy travels with it.
qerr dictionary_set(void *x, object *attr, qlong argc, atom *argv) {
    symbol *fillattr = owner_of_dictionary(attr);
    auto *d = argc > 0 && argv ? static_cast<dictionary *>(atom_getobj(argv)) : nullptr;
    // The arguments are checked before the clone, while the caller's dictionary can still be
    // looked at; the deferred half has no way to report a bad one.
    if (!fillattr || !d || object_isnogood(d))
        return QERR_BADARG;
    dictionary *copy = dictionary_clone(d);
    if (!copy)
        return QERR_OUTOFMEM;
    atom a;
    atom_setobj(&a, copy);
    defer(x, dictionary_set_deferred, fillattr, 1, &a);
    // Success means the write was handed to defer; the outcome of the write itself is not
    // returned.
    return QERR_NONE;
}

// ---- "<attr>_<key>" ---------------------------------------------------

bool key_of(void *x, object *attr, symbol **fillattr, symbol **key) {
    // The two properties are set by add_key_attrs. For "bgfillcolor_color1" they read
    // "bgfillcolor" and "color1", which avoids splitting the name at an underscore that the
    // attribute's own name may contain.
    symbol *name = attr_name(attr);
    *fillattr = object_attr_attr_getsym(x, name, gensym("fill_dictattrname"));
    *key = object_attr_attr_getsym(x, name, gensym("fill_dictentryname"));
    // A property may read as null or as the empty symbol, and neither names a fill or a key.
    return *fillattr && *key && *fillattr != gensym("") && *key != gensym("");
}

// Copies the entry's atoms into the caller's array. A key missing from the fill returns the
// dictionary's error, while an entry with no atoms succeeds with a count of 0.
qerr key_get(void *x, object *attr, qlong *argc, atom **argv) {
    symbol *fillattr, *key;
    if (!key_of(x, attr, &fillattr, &key))
        return QERR_GENERIC;
    // Held until the atoms are copied: they belong to the dictionary, which a write on another
    // thread could replace in between.
    object_attr_lock(x);
    dictionary *d = fill_getdictionary_locked(x, fillattr);
    qlong count = 0;
    atom *atoms = nullptr;
    qerr err = d ? dictionary_getatoms(d, key, &count, &atoms) : (qerr)QERR_GENERIC;
    char alloc = 0;
    if (err == QERR_NONE && count > 0)
        err = atom_alloc_array(count, argc, argv, &alloc);
    if (err == QERR_NONE && count > 0) {
        // sysmem_copyptr counts bytes, hence the factor: a colour copies four times the size of an
        // atom.
        sysmem_copyptr(atoms, *argv, count * (qlong)sizeof(atom));
        *argc = count;
    } else if (err == QERR_NONE) {
        *argc = 0;
    }
    object_attr_unlock(x);
    return err;
}

qerr key_set(void *x, object *attr, qlong argc, atom *argv) {
    symbol *fillattr, *key;
    if (!key_of(x, attr, &fillattr, &key))
        return QERR_GENERIC;
    // The write takes the lock itself and changes a clone of the whole fill, so the other keys
    // keep their values.
    return object_style_setfillattribute(x, fillattr, key, argc, argv);
}

// ---- the invisible "bgcolor" ------------------------------------------

qerr bgcolor_get(void *x, object *, qlong *argc, atom **argv) {
    jrgba c;
    // Position 0.5 reduces a gradient to the colour halfway between its two ends; a solid fill
    // gives its colour whatever the position.
    if (object_attr_getfillcolor_atposition(x, "bgfillcolor", &c, 0.5) != QERR_NONE)
        return QERR_GENERIC;
    char alloc = 0;
    if (atom_alloc_array(4, argc, argv, &alloc) != QERR_NONE)
        return QERR_OUTOFMEM;
    atom_setfloat(*argv, c.red);
    atom_setfloat(*argv + 1, c.green);
    atom_setfloat(*argv + 2, c.blue);
    atom_setfloat(*argv + 3, c.alpha);
    *argc = 4;
    return QERR_NONE;
}

// A plain colour makes the fill solid; "type" 0 reads as "color".
qerr bgcolor_set(void *x, object *, qlong argc, atom *argv) {
    static symbol *const fill = gensym("bgfillcolor");
    atom solid;
    atom_setlong(&solid, 0);
    // Each call clones the current fill and writes it back, so the second one starts from the fill
    // already made solid. The result returned is that of the colour write.
    object_style_setfillattribute(x, fill, gensym("type"), 1, &solid);
    return object_style_setfillattribute(x, fill, gensym("color"), argc, argv);
}

// ---- the fill saver ---------------------------------------------------

void fill_save(void *x, dictionary *d) {
    // The method stored under "jsave_internal" writes its entries into d first, and the flat fill
    // entries are added after them.
    if (method internal = zgetfn(static_cast<object *>(x), gensym("jsave_internal")))
        internal(x, d);
    qlong count = 0;
    symbol **names = nullptr;
    if (object_attr_getnames(x, &count, &names) != QERR_NONE)
        return;
    // An inherited fill comes back from the style on reading: a default.
    auto *box = static_cast<object *>(x);
    const bool styled = object_hasstyle(box);
    for (qlong i = 0; i < count; ++i) {
        // Three kinds are passed over: attributes not marked as fills, those at their default
        // value, and, for an object with a style, those it inherits.
        if (!object_attr_getfill(x, names[i]) || jbox_isdefaultattribute(box, names[i]) ||
            (styled && object_attr_getinherited(box, names[i])))
            continue;
        // The retain keeps the dictionary valid while it is written out, without holding the
        // attribute lock for that time.
        dictionary *fill = fill_getdictionary_retained(x, names[i]);
        if (fill) {
            fill_appendtodictionary(fill, names[i], d);
            object_release(fill);
        }
    }
    // The name array is the caller's to free; the symbols in it are not.
    sysmem_freeptr(names);
}

// A class that already declares the dictionary attribute keeps it, with
// its properties; only its accessors become the fill's.
void add_dictionary_attr(qorclass *c, symbol *attrname) {
    symbol *name = joined("%s_%s", attrname, "dictionary");
    if (auto *attr = static_cast<object *>(class_attr_get(c, name))) {
        object_method(attr, gensym("setmethod"), gensym("get"), qor::as_method(dictionary_get));
        object_method(attr, gensym("setmethod"), gensym("set"), qor::as_method(dictionary_set));
    } else {
        class_addattr(c, attribute_new(name, gensym("object"), 0, qor::as_method(dictionary_get),
                                       qor::as_method(dictionary_set)));
    }
    // Runs for both branches, so a dictionary attribute the class declared itself is hidden as
    // well.
    mark_invisible(c, name, true);
}

// One getter and setter pair serves every key. The two "fill_" properties are what key_of reads to
// tell the attributes apart, so a companion declared without them fails on both reading and
// writing.
void add_key_attrs(qorclass *c, symbol *attrname) {
    for (const FillKey &k : fill_keys) {
        symbol *name = joined("%s_%s", attrname, k.key);
        class_addattr(c, attribute_new(name, gensym(k.type), 0, qor::as_method(key_get),
                                       qor::as_method(key_set)));
        class_attr_addattr_parse(c, name, gensym("fill_dictentryname"), gensym("symbol"), 0,
                                 k.key);
        class_attr_addattr_parse(c, name, gensym("fill_dictattrname"), gensym("symbol"), 0,
                                 attrname->name);
        mark_invisible(c, name, true);
    }
}

} // namespace

extern "C" {

// All fills share the one dictionary getter, so comparing its address is enough to recognise the
// attribute, whatever its name.
qlong fill_isdictionarygetter(method getter) {
    return getter && getter == qor::as_method(dictionary_get) ? 1 : 0;
}

// The fill attribute itself is expected to be declared on the class beforehand, since this call
// adds properties and companions but not the attribute.
qerr class_attr_setfill(qorclass *c, symbol *attrname, qlong flags) {
    if (!c || !attrname || attrname == gensym(""))
        return QERR_BADARG;
    static symbol *const save = gensym("save");
    // A nonzero "save" becomes 0 and "selfsave" becomes 1. An attribute without "save", or with it
    // at 0, keeps its properties as they are.
    if (class_attr_get(c, attrname) && class_attr_attr_get(c, attrname, save)) {
        qlong argc = 0;
        atom *argv = nullptr;
        if (class_attr_attr_getvalueof(c, attrname, save, &argc, &argv) == QERR_NONE &&
            argc > 0 && atom_getlong(argv)) {
            class_attr_addattr_parse(c, attrname, save, gensym("long"), 0, "0");
            class_attr_addattr_parse(c, attrname, gensym("selfsave"), gensym("long"), 0, "1");
        }
        sysmem_freeptr(argv);
    }
    class_attr_addattr_parse(c, attrname, gensym("fill"), gensym("long"), 0, "1");
    add_dictionary_attr(c, attrname);
    if (flags & FILL_ATTR_SAVE) {
        if (method jsave = class_method(c, gensym("jsave")))
            class_addmethod(c, jsave, "jsave_internal", ATOM_CANT, 0);
        class_addmethod(c, qor::as_method(fill_save), "jsave", ATOM_CANT, 0);
    }
    // A class with a "bgcolor" of its own keeps it; otherwise code that reads or sets "bgcolor"
    // reaches the fill through this one.
    if (attrname == gensym("bgfillcolor") && !class_attr_get(c, gensym("bgcolor"))) {
        class_addattr(c, attribute_new(gensym("bgcolor"), gensym("atom"), 0, qor::as_method(bgcolor_get),
                                       qor::as_method(bgcolor_set)));
        mark_invisible(c, gensym("bgcolor"), false);
    }
    add_key_attrs(c, attrname);
    return QERR_NONE;
}

} // extern "C"
