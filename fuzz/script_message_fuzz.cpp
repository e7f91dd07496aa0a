// Message text as a "script" message to a patcher of light boxes, and as a
// name path and a box path resolved from it: whatever the words, the
// patcher survives, every resolved box is one of its boxes, and nothing
// leaks. Only the creation messages are let through as class words, so
// that the run stays within scripting.
#include "tests/patcher/document/light_box.h"

#include "fuzz/fuzz_registry.h"

#include "patcher/scripting/patcher_scripting.h"
#include "qor/atom.h"
#include "qor/legacy.h"
#include "qor/message.h"
#include "qor/scripting.h"
#include "qor/sysmem.h"
#include "support/boot.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

object *light(object *p, const char *name, object *sub = nullptr) {
    dictionary *d = dictionary_new();
    dictionary_appendsym(d, gensym("qorclass"), gensym("qortest_lightbox"));
    dictionary_appendsym(d, gensym("text"), gensym(name));
    dictionary_appendsym(d, gensym("varname"), gensym(name));
    atom a[2];
    atom_setobj(a, p);
    atom_setobj(a + 1, d);
    auto *box = static_cast<object *>(object_new_typed(gensym("box"), gensym("qortest_lightbox"),
                                                       2, a));
    object_free(d);
    if (box && sub) {
        reinterpret_cast<qor::test::LightBox *>(box)->sub = sub;
        reinterpret_cast<jpatcher *>(sub)->box = box;
    }
    return box;
}

bool creation_word(const atom &a) {
    if (a.a_type != ATOM_SYM)
        return false;
    for (const char *word : {"newex", "newobj", "message", "comment", "user"})
        if (std::strcmp(a.a_w.w_sym->name, word) == 0)
            return true;
    return false;
}

// "new" and "replace" send their class word to the patcher as a message.
bool within_scripting(qlong argc, atom *argv) {
    qlong i = argc > 0 && argv[0].a_type == ATOM_SYM && argv[0].a_w.w_sym == gensym("hidden");
    if (i >= argc || argv[i].a_type != ATOM_SYM)
        return true;
    symbol *command = argv[i].a_w.w_sym;
    if (command != gensym("new") && command != gensym("replace"))
        return true;
    return i + 2 < argc && creation_word(argv[i + 2]);
}

bool holds(object *p, object *box) {
    for (qlong i = 0; object *b = jpatcher_getnthobject(p, i); i++)
        if (b == box)
            return true;
    return false;
}

// The patcher pair every input scripts: a top patcher of three light boxes
// and a subpatcher of one, made as a loading document makes them.
struct Patchers {
    object *top, *sub;
};

Patchers make_patchers() {
    symbol *pound_p = gensym("#P");
    object *loading = pound_p->thing;
    pound_p->thing = nullptr;
    auto *top = static_cast<object *>(object_new(gensym("nobox"), gensym("jpatcher")));
    pound_p->thing = top;
    auto *sub = static_cast<object *>(object_new(gensym("nobox"), gensym("jpatcher")));
    pound_p->thing = loading;
    light(top, "a");
    light(top, "b");
    light(top, "sub", sub);
    light(sub, "a");
    return {top, sub};
}

void free_patchers(Patchers p) {
    object_free(p.top);
    // The boxes' bangs are logged for tests; nobody reads them here.
    qor::test::light_log().clear();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    qor::test::boot();
    jpatcher_initclass();
    qor::test::light_box_class();
    g_qor_version = 0x0812;
    qor::fuzz::warm_registry();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string text(reinterpret_cast<const char *>(data), size);
    text.resize(std::strlen(text.c_str()));
    const Patchers p = make_patchers();
    object *top = p.top, *sub = p.sub;

    object *found = nullptr;
    if (object *box = jpatcher_resolvebox_ex(top, gensym(text.c_str()), nullptr, &found))
        if (!found || !holds(found, box))
            std::abort();
    if (object *box = jpatcher_resolvebox_boxpath(top, gensym(text.c_str())))
        if (!holds(top, box) && !holds(sub, box))
            std::abort();

    qlong argc = 0;
    atom *argv = nullptr;
    if (atom_setparse(&argc, &argv, text.c_str()) == QERR_NONE && argv &&
        within_scripting(argc, argv))
        object_method_typed(top, gensym("script"), argc, argv, nullptr);
    if (argv)
        sysmem_freeptr(argv);
    free_patchers(p);
    return 0;
}
