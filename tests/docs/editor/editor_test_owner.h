#pragma once
// A small owner object for the editor's components: a "dirty" and a
// "syntax" attribute, an error status to answer, and every message the
// components send it recorded as text in order.

#include "support/class_helpers.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <cstddef>
#include <string>
#include <vector>

namespace qor::test {

struct EditorTestOwner {
    object ob;
    char dirty;
    symbol *syntax;
    const char *status;
};

inline std::vector<std::string> &editor_owner_heard() {
    static std::vector<std::string> heard;
    return heard;
}

inline qerr editor_owner_paste(EditorTestOwner *, symbol *, qlong argc, atom *argv, atom *) {
    editor_owner_heard().push_back(argc == 1 && atom_gettype(argv) == ATOM_OBJ ? "paste editor" : "paste");
    return QERR_NONE;
}
inline void editor_owner_finddone(EditorTestOwner *) { editor_owner_heard().push_back("finddoneclicked"); }
inline void editor_owner_status(EditorTestOwner *x, const char **out) {
    if (out)
        *out = x->status;
}
inline void editor_owner_selectline(EditorTestOwner *, qlong line) {
    editor_owner_heard().push_back("selectline " + std::to_string(line));
}

inline qorclass *editor_owner_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("vov_components_test_owner", nullptr, nullptr, sizeof(EditorTestOwner), nullptr, 0);
        class_addmethod(k, M(editor_owner_paste), "paste", ATOM_GIMMEBACK, 0);
        class_addmethod(k, M(editor_owner_finddone), "finddoneclicked", 0);
        class_addmethod(k, M(editor_owner_status), "geterrorstatus", ATOM_CANT, 0);
        class_addmethod(k, M(editor_owner_selectline), "selectline", ATOM_CANT, 0);
        class_addattr(k, attr_offset_new(gensym("dirty"), gensym("char"), 0, nullptr, nullptr,
                                         offsetof(EditorTestOwner, dirty)));
        class_addattr(k, attr_offset_new(gensym("syntax"), gensym("symbol"), 0, nullptr, nullptr,
                                         offsetof(EditorTestOwner, syntax)));
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// A new owner of that syntax; the caller frees it with object_free.
inline EditorTestOwner *editor_test_owner(const char *syntax) {
    auto *x = static_cast<EditorTestOwner *>(object_alloc(editor_owner_class()));
    x->syntax = gensym(syntax);
    x->status = nullptr;
    editor_owner_heard().clear();
    return x;
}

} // namespace qor::test
