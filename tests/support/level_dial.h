#pragma once

// A box with one numbered setting, "level" (label "Level", listed first by
// its order): what tests of the attribute rows inspect and type into. A
// test names the class as its titles should read; one class per name.
#include "support/class_helpers.h"
#include "support/object_box.h"

#include "core/classes/class_record.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/jbox.h"
#include "qor/object.h"

#include <cstddef>
#include <map>
#include <string>

namespace qor::test {

struct LevelDial {
    jbox b;
    qlong level;
};

inline void *level_dial_new(symbol *, qlong argc, atom *argv);
inline void level_dial_free(LevelDial *x) { jbox_free(&x->b); }

// The classes made so far, by name: a new dial is made by its class's name.
inline std::map<std::string, qorclass *> &level_dial_classes() {
    static auto *made = new std::map<std::string, qorclass *>;
    return *made;
}

inline qorclass *level_dial_class(const char *name) {
    qorclass *&k = level_dial_classes()[name];
    if (k)
        return k;
    k = class_new(name, M(level_dial_new), M(level_dial_free), sizeof(LevelDial), nullptr,
                  ATOM_GIMME, 0);
    k->c_flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(k, 0);
    class_addattr(k, attr_offset_new(gensym("level"), gensym("long"), 0, nullptr, nullptr,
                                     qlong(offsetof(LevelDial, level))));
    class_attr_addattr_parse(k, gensym("level"), gensym("label"), gensym("symbol"), 0, "Level");
    class_attr_addattr_parse(k, gensym("level"), gensym("order"), gensym("long"), 0, "1");
    class_register(gensym("box"), k);
    return k;
}

inline void *level_dial_new(symbol *name, qlong argc, atom *argv) {
    auto found = level_dial_classes().find(name ? name->name : "");
    if (found == level_dial_classes().end())
        return nullptr;
    auto *x = static_cast<LevelDial *>(object_alloc(found->second));
    if (!x || jbox_new(&x->b, 0, argc, argv) != QERR_NONE)
        return nullptr;
    x->b.b_object = &x->b.b_ob;
    attr_dictionary_process(x, static_cast<dictionary *>(object_dictionaryarg(argc, argv)));
    jbox_ready(&x->b);
    return x;
}

inline qlong level_of(object *box) { return reinterpret_cast<LevelDial *>(box)->level; }

// A 60 × 20 dial of that class at (x, y) made by the patcher, as a document makes it.
inline object *level_dial(const char *cls, object *patcher, double x, double y, qlong level) {
    level_dial_class(cls);
    const std::string text = std::string("@qorclass ") + cls + " @patching_rect " + std::to_string(x) +
                             " " + std::to_string(y) + " 60 20 @level " + std::to_string(level);
    return make_box(patcher, dictionary_fromtext(text.c_str()));
}

} // namespace qor::test
