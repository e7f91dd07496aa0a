// What the search-row tests share: the box classes a row places, posters
// held by named patchers, and the texts a row's labels show.
#pragma once

#include "console_support.h"

#include "dataview/console/searchrow.h"
#include "objects/objects_entries.h"

#include "qor/attr.h"
#include "qor/jbox.h"

#include <cstddef>
#include <string>

namespace qor::test {

inline void searchrow_box_classes() {
    comment_initclass();
    svgcolor_initclass();
    panel_initclass();
    live_line_initclass();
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
