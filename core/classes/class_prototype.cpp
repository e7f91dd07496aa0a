/*
** core/classes/class_prototype.cpp
** What registration reads from the attributes' own attributes: default
** values for the class prototype and the object defaults, and, for box
** classes, the style-driven attribute names and the "file" attribute.
*/
#include "core/classes/class_registry.h"
#include "core/classes/classes_hooks.h"
#include "qor/dictionary.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstring>

namespace qor {
namespace {

// The attribute's own attribute of that name, or null.
object *own_attr(object *attr, symbol *name) {
    hashtab *own = nullptr;
    object_obex_lookup(attr, g_sym.attributes, reinterpret_cast<void **>(&own));
    void *sub = nullptr;
    if (own)
        hashtab_lookup(own, name, &sub);
    return static_cast<object *>(sub);
}

// The symbol value of an attribute's own attribute, or null.
symbol *own_attr_symbol(object *attr, symbol *name) {
    if (!own_attr(attr, name))
        return nullptr;
    qlong argc = 0;
    atom *argv = nullptr;
    object_attr_getvalueof(attr, name, &argc, &argv);
    symbol *s = argc > 0 && argv && argv[0].a_type == ATOM_SYM ? argv[0].a_w.w_sym : nullptr;
    sysmem_freeptr(argv);
    return s;
}

template <typename F> void for_each_attribute(qorclass *c, F &&visit) {
    qlong count = 0;
    symbol **keys = nullptr;
    hashtab_getkeys(c->c_attributes, &count, &keys);
    for (qlong i = 0; i < count; i++)
        if (auto attr = static_cast<object *>(class_attr_get(c, keys[i])); attr)
            if (!visit(keys[i], attr))
                break;
    sysmem_freeptr(keys);
}

bool is_style_attr(object *attr) {
    qlong (*styled)(object *) = classes_hooks().is_style_attr;
    return styled && styled(attr);
}

// True when "file" first occurs at the very end of the text.
bool ends_in_first_file(const char *text) {
    const char *at = std::strstr(text, "file");
    return at && at[4] == 0;
}

// The value of the attribute's own attribute `source` ("default" or
// "defaultname") goes into the class prototype under the attribute's name:
// an atom list for several atoms or an array attribute, else one atom.
void prototype_append(qorclass *c, symbol *name, object *attr, symbol *source) {
    qlong argc = 0;
    atom *argv = nullptr;
    object_attr_getvalueof(attr, source, &argc, &argv);
    dictionary *prototype = argc > 0 && argv ? dictionary_prototypefromclass(c) : nullptr;
    if (prototype) {
        if (argc > 1 || object_classname_compare(attr, gensym("attr_offset_array")))
            dictionary_appendatoms(prototype, name, argc, argv);
        else
            dictionary_appendatom(prototype, name, argv);
    }
    sysmem_freeptr(argv);
}

} // namespace

void class_register_styles(qorclass *c) {
    if (!c->c_attributes)
        return;
    for_each_attribute(c, [c](symbol *name, object *attr) {
        symbol *style = own_attr_symbol(attr, g_sym.style);
        if (!style)
            return true;
        if (name != g_sym.style && name != g_sym.parentstyle && is_style_attr(attr)) {
            auto names = static_cast<hashtab *>(class_extra_lookup(c, g_sym.stylenames));
            if (!names && (names = hashtab_new(0)) &&
                class_extra_store(c, g_sym.stylenames, &names->t_ob) != QERR_NONE) {
                object_free(names);
                names = nullptr;
            }
            if (names)
                hashtab_storelong(names, name, 1);
        }
        if (ends_in_first_file(style->name)) {
            class_extra_storeflags(c, g_sym.file, reinterpret_cast<object *>(name), HASHTAB_DATA);
            return false;
        }
        return true;
    });
}

} // namespace qor

using namespace qor;

extern "C" {

qerr class_buildprototype(qorclass *c) {
    if (!c)
        return QERR_BADARG;
    class_symbols_init();
    if (!c->c_attributes)
        return QERR_NONE;
    for_each_attribute(c, [c](symbol *name, object *attr) {
        symbol *source = own_attr(attr, g_sym.dflt)          ? g_sym.dflt
                         : own_attr(attr, g_sym.defaultname) ? g_sym.defaultname
                                                             : nullptr;
        if (source)
            prototype_append(c, name, attr, source);
        if (source == g_sym.defaultname && classes_hooks().register_default)
            classes_hooks().register_default(c, attr);
        return true;
    });
    return QERR_NONE;
}

object *class_cloneprototype(qorclass *c) {
    auto *own = c ? static_cast<dictionary *>(class_extra_lookup(c, gensym("prototype"))) : nullptr;
    dictionary *copy = own ? dictionary_clone(own) : dictionary_new();
    if (copy)
        dictionary_readonly(copy, 1);
    return copy ? &copy->d_ob : nullptr;
}

} // extern "C"
