/*
** files/preferences/preferences_store.cpp
** The store behind the preference file and the other settings files laid
** out the same way: restoring an object's attributes from a file's
** dictionary under a top-level key, keeping keys no attribute knows as
** hidden saved ones, and writing the attributes back whole or not at all.
*/
#include "files/preferences/preferences_internal.h"

#include "core/attributes/attr_internal.h"
#include "files/handles/sysfile_atomic.h"
#include "files/json/json_file.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/obex.h"
#include "qor/class.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysfile.h"

#include <cstring>

namespace qor {
namespace {

// A key the file may still hold for a value nothing keeps any longer.
constexpr const char *kObsolete[] = {"fallback_fontname", "objectpalette_bgcolor",
                                     "setmixerasyncmode", "politeautocompletion"};

// "save" lets the value through `wanted` at the next write, so a key whose module is not loaded
// this time survives in the file; "invisible" hides it until a definition describes it.
void mark_kept(object *attr) {
    atom one;
    atom_setlong(&one, 1);
    for (const char *name : {"save", "invisible"}) {
        object *property = attribute_new_atoms(gensym(name), gensym("long"), 0, 1, &one);
        if (property && object_addattr(attr, property) != QERR_NONE)
            object_free(property);
    }
}

// An attribute to hold a key nothing has defined yet: on the class when
// the target is the application object, so a later definition finds it,
// else on the target alone.
void add_generic(object *x, symbol *key) {
    const bool application = x == preferences_object();
    // An attribute that already exists is left alone, with its own type and accessors.
    if (application ? class_attr_get(object_class(x), key) != nullptr
                    : object_attr_get(x, key) != nullptr)
        return;
    // Type "atom" because the kind of value is not known before a definition arrives.
    object *attr = attribute_new(key, gensym("atom"), 0, nullptr, nullptr);
    if (!attr)
        return;
    const qerr err = application ? class_addattr(object_class(x), attr) : object_addattr(x, attr);
    if (err != QERR_NONE) {
        object_free(attr);
        return;
    }
    mark_kept(attr);
}

// Null both for a file that cannot be read and for text that does not parse; only the second is
// posted. The caller owns the dictionary.
dictionary *read_file(const char *filename, int16_t path) {
    handle text = nullptr;
    if (json_readtext_file(filename, path, &text) != QERR_NONE)
        return nullptr; // a missing file is the usual first start
    // The handle itself may hold no text, so its content is tested before parsing.
    dictionary *d = *text ? dictionary_fromjson(*text) : nullptr;
    sysmem_freehandle(text);
    if (!d)
        error("preferences: %s does not hold one JSON object; it is replaced at the next save",
              filename);
    return d;
}

// True only for the same number of atoms, equal one by one: 12 against 12 0 already differs by
// count. A missing prototype or name counts as different, so in doubt the value is written.
bool equals_prototype(dictionary *prototype, symbol *name, qlong argc, const atom *argv) {
    qlong count = 0;
    atom *atoms = nullptr;
    if (!prototype || dictionary_getatoms(prototype, name, &count, &atoms) != QERR_NONE ||
        count != argc)
        return false;
    for (qlong i = 0; i < argc; ++i)
        if (!atom_equal(&atoms[i], &argv[i]))
            return false;
    return true;
}

// The two mode bits act independently: 0 takes the attributes marked "save", 1 takes all, 2 takes
// saved ones that differ from the prototype, and 3 takes all that differ.
bool wanted(object *x, symbol *name, qlong mode, dictionary *prototype) {
    if (!(mode & PREFERENCES_WRITE_ALL) && object_attr_attr_getlong(x, name, gensym("save")) == 0)
        return false;
    if (!(mode & PREFERENCES_WRITE_NONDEFAULT))
        return true;
    qlong argc = 0;
    atom *argv = nullptr;
    // A value that cannot be read cannot be compared either, so the name is kept.
    if (object_attr_getvalueof(x, name, &argc, &argv) != QERR_NONE)
        return true;
    const bool same = equals_prototype(prototype, name, argc, argv);
    if (argv)
        sysmem_freeptr(argv);
    return !same;
}

} // namespace

bool preferences_isobsolete(symbol *key) {
    for (const char *name : kObsolete)
        if (key && std::strcmp(key->name, name) == 0)
            return true;
    return false;
}

qerr preferences_restore(object *x, const char *filename, const char *key, int16_t path,
                         dictionary **readdict, dictionary **subdict) {
    dictionary *d = x && filename && key ? read_file(filename, path) : nullptr;
    if (!d)
        return QERR_GENERIC;
    dictionary *values = nullptr;
    // On failure the dictionary is freed here and neither output pointer is written.
    if (preferences_restoredictionary(x, d, key, &values) != QERR_NONE) {
        object_free(d);
        return QERR_GENERIC;
    }
    // `values` lives inside `d`: it is valid only as long as the caller keeps `readdict`, and must
    // not be freed by itself.
    if (subdict)
        *subdict = values;
    if (readdict)
        *readdict = d;
    else
        object_free(d); // the sub-dictionary goes with it
    return QERR_NONE;
}

qerr preferences_restoredictionary(object *x, dictionary *d, const char *key,
                                   dictionary **subdict) {
    object *sub = nullptr;
    // The entry's class is checked before the cast below, since an object stored under the key
    // need not be a dictionary. Nothing on `x` has been touched when this fails.
    if (!x || !d || !key || dictionary_getdictionary(d, gensym(key), &sub) != QERR_NONE || !sub ||
        !object_classname_compare(sub, gensym("dictionary")))
        return QERR_GENERIC;
    auto *values = reinterpret_cast<dictionary *>(sub);
    qlong count = 0;
    symbol **keys = nullptr;
    dictionary_getkeys_ordered(values, &count, &keys);
    for (qlong i = 0; i < count; ++i) {
        if (preferences_isobsolete(keys[i]))
            continue;
        // The attribute must exist before the value is applied, otherwise an unknown key would
        // have nowhere to go and be lost at the next save.
        add_generic(x, keys[i]);
        dictionary_getattribute(values, keys[i], keys[i], x);
    }
    if (keys)
        dictionary_freekeys(values, count, keys);
    if (subdict)
        *subdict = values;
    // Success means that the top-level key was found; the outcome for single keys is not reported.
    return QERR_NONE;
}

handle preferences_savetohandle(object *x, const char *key, qlong mode) {
    dictionary *outer = x && key ? dictionary_new() : nullptr;
    dictionary *inner = outer ? dictionary_new() : nullptr;
    if (!inner) {
        if (outer)
            object_free(outer);
        return nullptr;
    }
    // From here `outer` owns `inner`, so freeing `outer` at the end releases both.
    dictionary_appenddictionary(outer, gensym(key), reinterpret_cast<object *>(inner));
    dictionary *prototype =
        mode & PREFERENCES_WRITE_NONDEFAULT ? dictionary_prototypefromclass(object_class(x)) : nullptr;
    qlong count = 0;
    symbol **names = nullptr;
    object_attr_getnames(x, &count, &names);
    for (qlong i = 0; i < count; ++i)
        if (wanted(x, names[i], mode, prototype))
            dictionary_appendattribute(inner, names[i], names[i], x);
    // Only the array is freed; symbols are shared and stay.
    if (names)
        sysmem_freeptr(names);
    // The text has to be made before the dictionaries are freed.
    handle text = json_dictionarytext(outer);
    object_free(outer);
    return text;
}

// When no text can be made the writer is not called, so an existing file stays as it was. The text
// is freed whatever the result.
qerr preferences_savefile(object *x, const char *key, const char *filename, int16_t path,
                          qlong mode) {
    handle text = preferences_savetohandle(x, key, mode);
    qerr err = text ? sysfile_writetext_atomic(filename, path, FOURCC('J', 'S', 'O', 'N'), text,
                                               SYSFILE_TEXT_NATIVE)
                    : qerr(QERR_GENERIC);
    if (text)
        sysmem_freehandle(text);
    if (err != QERR_NONE)
        error("error %d writing %s", int(err), filename);
    return err;
}

} // namespace qor

extern "C" {

// Works on the whole file, without a top-level key or any object's attributes. After the argument
// check `*d` is null on every failure, so the caller can test either result.
qerr preferences_readdictionary(const char *filename, dictionary **d) {
    if (!filename || !d)
        return QERR_BADARG;
    *d = nullptr;
    int16_t path = 0;
    qerr err = preferences_path(nullptr, 1, &path);
    if (err != QERR_NONE)
        return err;
    *d = qor::json_readdictionary_file(filename, path);
    return *d ? qerr(QERR_NONE) : qerr(QERR_GENERIC);
}

// Counterpart of preferences_readdictionary in the same folder; `d` is not freed here.
qerr preferences_writedictionary(dictionary *d, const char *filename) {
    if (!filename || !d)
        return QERR_BADARG;
    int16_t path = 0;
    qerr err = preferences_path(nullptr, 1, &path);
    return err != QERR_NONE ? err : qor::json_writedictionary_file(d, filename, path);
}

} // extern "C"
