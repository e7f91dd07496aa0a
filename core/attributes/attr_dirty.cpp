/*
** core/attributes/attr_dirty.cpp
** The dirty test: whether a modified attribute differs from the default
** its class has in the object defaults ("transform-defaults.json"), read
** once on first need and kept for the run.
*/
#include "core/attributes/attr_internal.h"
#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/attrprops.h"
#include "qor/dictionary.h"
#include "qor/object.h"
#include "qor/registry.h"
#include "qor/stringobj.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cmath>
#include <mutex>

namespace qor {
namespace {

constexpr double kFloatTolerance = 1e-7;

// The defaults come from "transform-defaults.json" on the search path, read
// with the JSON reader of the file layer. Neither the search path nor the
// reader exists yet, so there are no defaults: every modified attribute
// then counts as dirty, as with a missing file.
dictionary *read_defaults_file() { return nullptr; }

std::mutex defaults_lock;
DefaultsLoader defaults_loader = read_defaults_file;
dictionary *defaults_loaded = nullptr;

// Tried on every call until a read succeeds.
dictionary *defaults() {
    std::lock_guard<std::mutex> hold(defaults_lock);
    if (!defaults_loaded && defaults_loader)
        defaults_loaded = defaults_loader();
    return defaults_loaded;
}

// The default values of the class's attribute, or false when there are none.
bool default_values(dictionary *all, void *x, symbol *name, qlong *count, atom **values) {
    object *forclass = nullptr, *array = nullptr;
    if (!all || dictionary_getdictionary(all, object_classname(x), &forclass) != QERR_NONE)
        return false;
    auto d = reinterpret_cast<dictionary *>(forclass);
    if (dictionary_getatomarray(d, name, &array) != QERR_NONE)
        return false;
    return atomarray_getatoms(reinterpret_cast<atomarray *>(array), count, values) == QERR_NONE &&
           *count > 0 && *values;
}

bool is_dirty(dictionary *all, void *x, symbol *name) {
    object *attr = object_attr_get(x, name);
    qorattr *a = attr_header(attr);
    if (!a || !(attr_flags(a) & ATTR_FLAG_MODIFIED))
        return false;
    qlong argc = 0;
    atom *argv = nullptr;
    object_attr_getvalueof(x, name, &argc, &argv);
    bool dirty = false;
    qlong ndefault = 0;
    atom *defaultv = nullptr;
    if (argc <= 0 || !argv)
        dirty = false;
    else if (object_attr_frozen(x, name) || !default_values(all, x, name, &ndefault, &defaultv) ||
             ndefault != argc)
        dirty = true;
    else
        for (qlong i = 0; i < argc && !dirty; i++)
            dirty = atom_isdirty(&argv[i], &defaultv[i]);
    sysmem_freeptr(argv);
    return dirty;
}

} // namespace

DefaultsLoader attr_defaults_install(DefaultsLoader loader) {
    std::lock_guard<std::mutex> hold(defaults_lock);
    DefaultsLoader previous = defaults_loader;
    defaults_loader = loader;
    if (defaults_loaded)
        object_free(defaults_loaded);
    defaults_loaded = nullptr;
    return previous;
}

} // namespace qor

using namespace qor;

extern "C" {

qlong object_attr_getdirty(void *x, symbol *attrname) {
    dictionary *all = defaults();
    return is_dirty(all, x, attrname) ? 1 : 0;
}

qlong atom_isdirty(const atom *value, const atom *dflt) {
    if (!value || !dflt)
        return value != dflt;
    const AttrSymbols &s = attr_syms();
    atom d = *dflt;
    if (d.a_type == ATOM_OBJ && d.a_w.w_obj && object_classname(d.a_w.w_obj) == s.string) {
        const char *text = string_getptr(reinterpret_cast<stringobj *>(d.a_w.w_obj));
        atom_setsym(&d, gensym(text ? text : ""));
    }
    if (d.a_type == ATOM_FLOAT) {
        // Only numbers can be near a float; NaN is near nothing.
        if (value->a_type != ATOM_FLOAT && value->a_type != ATOM_LONG)
            return 1;
        return !(std::fabs(atom_getfloat(value) - d.a_w.w_float) <= kFloatTolerance);
    }
    if (d.a_type == ATOM_SYM && d.a_w.w_sym == s.uniqueid)
        return !(value->a_type == ATOM_SYM && symbol_is_unique(value->a_w.w_sym));
    return !atom_equal(value, &d);
}

} // extern "C"
