/*
** files/translation/localize.cpp
** Labels of interface elements by class and key, read from the
** installation's "qorelements.json" and shown in the interface language.
*/
#include "files/translation/translation.h"

#include "files/json/json_file.h"
#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/dictionary.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/pathlist.h"
#include "qor/symbol.h"

#include <unordered_map>

namespace qor {
namespace {

using Labels = std::unordered_map<symbol *, symbol *>;

// Built on the first call, so it exists whichever function asks first. The outer key is the class
// symbol, the inner one the element id. Keys compare by pointer, which works because gensym gives
// one symbol per text.
std::unordered_map<symbol *, Labels> &tables() {
    static std::unordered_map<symbol *, Labels> t;
    return t;
}

bool g_started = false;

// The dictionaries of an array entry of the dictionary, in order.
template <class F> void each_dictionary(dictionary *d, const char *key, F &&fn) {
    object *array = nullptr;
    qlong count = 0;
    atom *items = nullptr;
    // A missing entry, or one that is not an array, ends here without a call to fn.
    if (dictionary_getatomarray(d, gensym(key), &array) != QERR_NONE || !array ||
        atomarray_getatoms(reinterpret_cast<atomarray *>(array), &count, &items) != QERR_NONE)
        return;
    for (qlong i = 0; i < count; ++i) {
        auto *o = atom_gettype(&items[i]) == ATOM_OBJ
                      ? static_cast<object *>(atom_getobj(&items[i]))
                      : nullptr;
        // The class is checked before the cast; items that are not dictionaries are skipped.
        if (o && object_classname_compare(o, gensym("dictionary")))
            fn(reinterpret_cast<dictionary *>(o));
    }
}

} // namespace

void localize_reset() {
    tables().clear();
    g_started = false;
}

} // namespace qor

using namespace qor;

extern "C" {

void localize_class_fromdictionary(dictionary *d) {
    symbol *name = nullptr;
    if (!d || dictionary_getsym(d, gensym("class"), &name) != QERR_NONE || !name)
        return;
    Labels labels;
    each_dictionary(d, "elements", [&labels](dictionary *element) {
        symbol *id = nullptr, *label = nullptr;
        if (dictionary_getsym(element, gensym("id"), &id) != QERR_NONE || !id)
            return;
        if (dictionary_getsym(element, gensym("label"), &label) != QERR_NONE || !label)
            label = gensym("");
        // Translated while loading, so the translation map must be filled first; later changes to
        // the map reach stored labels only after localize_reset and another read. For a repeated
        // id the last label wins.
        labels[id] = symbol_tr(label);
    });
    // Replaces the whole table of a class seen before; the two are not merged.
    tables()[name] = std::move(labels);
}

qerr localize_interface_fromjsonfile(const char *name, int16_t path) {
    dictionary *d = json_readdictionary_file(name, path);
    if (!d)
        return QERR_GENERIC;
    each_dictionary(d, "qorelements", localize_class_fromdictionary);
    // The tables hold symbols and no pointers into d, so it can be freed here.
    object_free(d);
    return QERR_NONE;
}

qerr localize_interface_fromfile(const char *name, int16_t path) {
    if (!name || !path_exists(path, name))
        return QERR_GENERIC;
    return localize_interface_fromjsonfile(name, path);
}

void localize_init() {
    if (g_started)
        return;
    // Set before the read, so a missing file is tried once and not at each lookup.
    g_started = true;
    int16_t interfaces = 0;
    if (path_sysnameinpath("interfaces", &interfaces) == QERR_NONE)
        localize_interface_fromfile("qorelements.json", interfaces);
}

qerr localize_lookupstring(symbol *table, symbol *key, const char **text) {
    localize_init();
    const char *fallback = key ? key->name : "";
    // Written before the search, so every failing return leaves the key's own text, or "" for a
    // null key.
    if (text)
        *text = fallback;
    const auto t = table ? tables().find(table) : tables().end();
    if (t == tables().end() || !key)
        return QERR_GENERIC;
    const auto label = t->second.find(key);
    if (label == t->second.end())
        return QERR_GENERIC;
    if (text)
        *text = label->second->name;
    return QERR_NONE;
}

} // extern "C"
