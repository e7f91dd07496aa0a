/*
** patcher/prototypes/templates_apply.cpp
** A template's attributes applied to a patcher: the entries of its
** "patcher" dictionary that the copy list names, that the patcher saves,
** that styles govern, or that are background fills, with the document's
** default font and colour keys going to the patcher's own attributes;
** then its toolbar changes and the styles it defines.
*/
#include "patcher/prototypes/patcher_templates.h"

#include "core/classes/classes_hooks.h"
#include "patcher/document/patcher_document.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/dictionary.h"
#include "qor/dictionaryfile.h"
#include "qor/hashtab.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/symbol.h"

#include <cstring>

namespace {

// The document attributes a template always passes on.
constexpr const char *kCopyList[] = {
    "defrect", "locked_bgcolor", "editing_bgcolor", "bglocked", "openinpresentation",
    "default_fontsize", "default_fontface", "default_fontname", "gridonopen", "gridsize",
    "gridsnaponopen", "statusbarvisible", "toolbarvisible", "lefttoolbarpinned",
    "toptoolbarpinned", "righttoolbarpinned", "bottomtoolbarpinned",
    "toolbars_unpinned_last_save", "tallnewobj", "boxanimatetime", "enablehscroll",
    "enablevscroll", "devicewidth", "style", "showrootpatcherontab", "objectsnaponopen",
    "subpatcher_template", "default_bgcolor", "rect",
};

// Document keys that land on another attribute of the patcher.
constexpr struct {
    const char *key, *attribute;
} kRenamed[] = {
    {"default_bgcolor", "bgcolor"},       {"bgcolor", "locked_bgcolor"},
    {"default_fontname", "fontname"},     {"default_fontface", "fontface"},
    {"default_fontsize", "fontsize"},
};

hashtab *copy_list() {
    static hashtab *table = [] {
        hashtab *t = hashtab_new(0);
        for (const char *name : kCopyList)
            hashtab_store(t, gensym(name), reinterpret_cast<object *>(1));
        hashtab_readonly(t, 1);
        return t;
    }();
    return table;
}

bool wanted(object *patcher, symbol *key) {
    void *found = nullptr;
    if (hashtab_lookup(copy_list(), key, &found) == QERR_NONE)
        return true;
    if (object_attr_get(patcher, key) && object_attr_attr_getlong(patcher, key, gensym("save")))
        return true;
    auto is_style = qor::classes_hooks().is_style_attr;
    if (object *attr = object_attr_get(patcher, key); attr && is_style && is_style(attr))
        return true;
    return std::strstr(key->name, "bgfillcolor") != nullptr;
}

symbol *target_of(symbol *key) {
    for (const auto &r : kRenamed)
        if (key == gensym(r.key))
            return gensym(r.attribute);
    return key;
}

void apply_entry(object *patcher, dictionary *d, symbol *key) {
    qlong argc = 0;
    atom *argv = nullptr;
    if (dictionary_getatoms(d, key, &argc, &argv) != QERR_NONE)
        return;
    symbol *target = target_of(key);
    object_attr_setvalueof(patcher, target, argc, argv);
    // The document stores 2 for on and 1 for off.
    if (key == gensym("gridonopen") || key == gensym("gridsnaponopen"))
        object_attr_setchar(patcher, target, argc > 0 && atom_getlong(argv) == 2 ? 1 : 0);
}

} // namespace

extern "C" {

void templates_applyattributesfrompatcherdictionary(object *patcher, dictionary *d) {
    if (!patcher || !d)
        return;
    qlong count = 0;
    symbol **keys = nullptr;
    if (dictionary_getkeys_ordered(d, &count, &keys) != QERR_NONE)
        return;
    for (qlong i = 0; i < count; i++)
        if (wanted(patcher, keys[i]))
            apply_entry(patcher, d, keys[i]);
    dictionary_freekeys(d, count, keys);
    jpatcher_toolbarmods_fromdictionary(patcher, d);
    jpatcher_definestylesfromdictionary(patcher, d, nullptr);
}

void templates_applyattributes(object *patcher, symbol *name) {
    char filename[PATH_FILENAME_MAX];
    int16_t folder = 0;
    if (!patcher || !name || templates_find(name->name, filename, &folder) != QERR_NONE)
        return;
    dictionary *document = nullptr;
    if (dictionary_read(filename, folder, &document) != QERR_NONE || !document)
        return;
    object *inner = nullptr;
    if (dictionary_getdictionary(document, gensym("patcher"), &inner) == QERR_NONE && inner)
        templates_applyattributesfrompatcherdictionary(patcher,
                                                       reinterpret_cast<dictionary *>(inner));
    object_free(document);
}

} // extern "C"
