/*
** tests/patcher/document/light_box.h
** A light box class for document tests, fuzzing and benchmarks: made from
** its box dictionary, it keeps a copy and writes every entry back in
** order, its id as the patcher has it now. A "patcher" entry becomes a
** subpatcher it holds and writes back. Its bangs are logged by "text".
*/
#pragma once

#include "boxes/base/box_record.h"
#include "patcher/document/patcher_document.h"
#include "patcher/patcher_modernui.h"
#include "patcher/patchers/patcher_object.h"
#include "patcher/patchers/patcher_record.h"

#include "qor/inout.h"
#include "qor/atom.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <map>
#include <string>
#include <vector>

namespace qor::test {

struct LightBox {
    jbox b;
    dictionary *kept;
    object *sub;
};

// Every bang a light box took, as "<selector> <text>".
inline std::vector<std::string> &light_log() {
    static std::vector<std::string> log;
    return log;
}

inline std::string light_text(LightBox *x) {
    symbol *text = nullptr;
    if (x->kept)
        dictionary_getsym(x->kept, gensym("text"), &text);
    return text ? text->name : "";
}

inline void *light_new(symbol *s, qlong argc, atom *argv) {
    if (argc < 2 || argv[1].a_type != ATOM_OBJ)
        return nullptr;
    auto *p = static_cast<object *>(atom_getobj(argv));
    auto *d = static_cast<dictionary *>(atom_getobj(argv + 1));
    qorclass *c = class_findbyname(gensym("box"), s);
    auto *x = c ? static_cast<LightBox *>(object_alloc(c)) : nullptr;
    if (!x)
        return nullptr;
    x->kept = dictionary_clone(d);
    if (light_text(x) == "probe") // what a box reads of the document being pasted
        light_log().push_back("version " + std::to_string(jpatcher_dictionary_version()) +
                              " modernui " + std::to_string(jpatcher_dictionary_modernui(nullptr)));
    object_obex_store(x, gensym("#P"), p);
    jbox_new(&x->b, JBOX_DRAWFIRSTIN, 1, argv + 1);
    // An outlet and an inlet, so the document's lines connect.
    outlet_append(x, nullptr, nullptr);
    object *inner = nullptr;
    if (dictionary_getdictionary(d, gensym("patcher"), &inner) == QERR_NONE && inner) {
        atom a;
        atom_setobj(&a, inner);
        x->sub = static_cast<object *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 1, &a));
        if (x->sub)
            reinterpret_cast<jpatcher *>(x->sub)->box = &x->b.b_ob;
    }
    return x;
}

inline void light_free(LightBox *x) {
    jbox_free(&x->b);
    if (x->sub)
        object_free(x->sub);
    if (x->kept)
        object_free(x->kept);
}

inline void light_appendtodictionary(LightBox *x, dictionary *d) {
    qlong n = 0;
    symbol **keys = nullptr;
    if (!x->kept || dictionary_getkeys_ordered(x->kept, &n, &keys) != QERR_NONE)
        return;
    for (qlong i = 0; i < n; i++) {
        if (keys[i] == gensym("id")) {
            dictionary_appendsym(d, keys[i], x->b.b_id);
        } else if (keys[i] == gensym("patcher") && x->sub) {
            jpatcher_appendtodictionary(x->sub, d);
        } else {
            atom value;
            if (dictionary_getatom(x->kept, keys[i], &value) == QERR_NONE)
                dictionary_appendatom_flags(d, keys[i], &value, DICTIONARY_ENTRY_CLONED);
        }
    }
    dictionary_freekeys(x->kept, n, keys);
}

inline void *light_subpatcher(LightBox *x, qlong index, void *) {
    return index == 0 ? x->sub : nullptr;
}

inline void light_bang(LightBox *x, const char *selector) {
    light_log().push_back(std::string(selector) + " " + light_text(x));
}
inline void light_loadbang(LightBox *x) { light_bang(x, "loadbang"); }
inline void light_closebang(LightBox *x) { light_bang(x, "closebang"); }
inline void light_freebang(LightBox *x) { light_bang(x, "freebang"); }

// The light box class under that name in the box namespace; null when
// another class already has the name.
inline qorclass *light_box_class(const char *name = "qortest_lightbox") {
    static std::map<std::string, qorclass *> made;
    auto found = made.find(name);
    if (found != made.end())
        return found->second;
    if (class_findbyname(gensym("box"), gensym(name)))
        return made[name] = nullptr;
    auto m = [](auto *fn) { return reinterpret_cast<method>(reinterpret_cast<void (*)()>(fn)); };
    qorclass *c = class_new(name, m(light_new), m(light_free), sizeof(LightBox), nullptr,
                            ATOM_GIMME, 0);
    jbox_initclass(c, 0);
    class_addmethod(c, m(light_appendtodictionary), "appendtodictionary", ATOM_CANT, 0);
    class_addmethod(c, m(light_subpatcher), "subpatcher", ATOM_CANT, 0);
    class_addmethod(c, m(light_loadbang), "loadbang", 0);
    class_addmethod(c, m(light_closebang), "closebang", ATOM_CANT, 0);
    class_addmethod(c, m(light_freebang), "freebang", 0);
    class_register(gensym("box"), c);
    return made[name] = c;
}

} // namespace qor::test
