/*
** patcher/transforms/patcher_transform.cpp
** "Patcher to Bpatcher": the box that shows a subpatcher as its own
** window becomes a bpatcher box showing it in place, of the same file
** when the patcher has one, else embedding the patcher's document.
*/
#include "patcher/transforms/object_transforms.h"

#include "patcher/document/patcher_document.h"
#include "patcher/patchers/patcher_internal.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/dictionary.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <vector>

using namespace qor;

namespace {

symbol *sym(const char *text) { return gensym(text); }

// The words after the class word in the holding box's text, as atoms;
// empty when there are none.
std::vector<atom> argument_atoms(object *p) {
    object *box = jpatcher_get_box(p);
    if (!box || !object_attr_get(box, sym("text")))
        return {};
    symbol *text = object_attr_getsym(box, sym("text"));
    qlong argc = 0;
    atom *argv = nullptr;
    std::vector<atom> out;
    if (text && atom_setparse(&argc, &argv, text->name) == QERR_NONE && argc >= 2)
        out.assign(argv + 1, argv + argc);
    if (argv)
        sysmem_freeptr(argv);
    return out;
}

} // namespace

extern "C" {

// Built entry by entry, so that a file name or an argument holding a
// quote or "@" stays one value.
void jpatcher_transform_tobpatcher(object *p, symbol *, dictionary **result) {
    if (!result)
        return;
    *result = nullptr;
    jpatcher *x = patcher_record(p);
    if (!x)
        return;
    dictionary *d = dictionary_new();
    if (!d)
        return;
    const bool filed = x->vol != 0;
    dictionary_appendsym(d, sym("qorclass"), sym("bpatcher"));
    if (filed)
        dictionary_appendsym(d, sym("name"), x->name ? x->name : sym(""));
    else
        dictionary_appendlong(d, sym("embed"), 1);
    const std::vector<atom> args = argument_atoms(p);
    if (!args.empty())
        dictionary_appendatoms(d, sym("args"), qlong(args.size()), args.data());
    if (!filed)
        jpatcher_appendtodictionary(p, d);
    *result = d;
}

void jpatcher_transforms_initclass(qorclass *c) {
    class_addtransform(c, reinterpret_cast<transform_fn>(jpatcher_transform_tobpatcher),
                       "transform_tobpatcher", nullptr, "Patcher to Bpatcher", nullptr);
}

} // extern "C"
