// What the search-row tests share: the box classes a row places, posters
// held by named patchers, and the texts a row's labels show.
#pragma once

#include "console_support.h"

#include "core/classes/class_record.h"
#include "dataview/console/searchrow.h"
#include "objects/objects_entries.h"
#include "support/box_new_ready.h"

#include "qor/attr.h"
#include "qor/jbox.h"

#include <cstddef>
#include <string>

namespace qor::test {

// "live.line" is another box class of the program; until it is there, a
// line box of the same name and attributes stands in, made only when
// class lookup finds none.
struct StandInLine {
    jbox b;
    jrgba linecolor;
};
inline void *stand_in_line_new(symbol *, qlong argc, atom *argv);
inline qorclass *&stand_in_line_class() {
    static qorclass *c = nullptr;
    return c;
}
inline void *stand_in_line_new(symbol *, qlong argc, atom *argv) {
    return box_new_ready<StandInLine>(stand_in_line_class(), JBOX_NODRAWBOX | JBOX_GROWBOTH, argc, argv);
}
inline void stand_in_line_free(StandInLine *x) { jbox_free(&x->b); }

inline void searchrow_box_classes() {
    comment_initclass();
    svgcolor_initclass();
    panel_initclass();
    if (class_findbyname(gensym("box"), gensym("live.line")))
        return;
    qorclass *c = class_new("live.line", M(stand_in_line_new), M(stand_in_line_free), sizeof(StandInLine),
                            nullptr, ATOM_GIMME, 0);
    c->c_flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, JBOX_NODRAWBOX | JBOX_GROWBOTH);
    class_addattr(c, attr_offset_array_new(gensym("linecolor"), gensym("float64"), 4, 0, nullptr, nullptr, 0,
                                           qlong(offsetof(StandInLine, linecolor))));
    class_register(gensym("box"), c);
    stand_in_line_class() = c;
}

// A patcher as the console knows one: named, holding posters.
struct NamedPatcher {
    object ob;
    symbol *name;
};
inline NamedPatcher *named_patcher(const char *name) {
    static qorclass *c = [] {
        qorclass *k = class_new("searchrow_test_patcher", nullptr, nullptr, sizeof(NamedPatcher), nullptr, 0);
        class_addattr(k, attr_offset_new(gensym("name"), gensym("symbol"), 0, nullptr, nullptr,
                                         qlong(offsetof(NamedPatcher, name))));
        class_register(gensym("nobox"), k);
        return k;
    }();
    auto *p = static_cast<NamedPatcher *>(object_alloc(c));
    p->name = gensym(name);
    object_obex_enforce(p);
    return p;
}

inline std::string shown_text(object *label) {
    symbol *s = label ? object_attr_getsym(label, gensym("text")) : nullptr;
    return s ? s->name : "";
}

inline const std::string &arrow() {
    static const std::string a = "  \xE2\x96\xBE";
    return a;
}

} // namespace qor::test
