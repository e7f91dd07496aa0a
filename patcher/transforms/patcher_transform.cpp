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

#include <string>

using namespace qor;

namespace {

symbol *sym(const char *text) { return gensym(text); }

// The words after the class word in the holding box's text.
std::string argument_text(object *p) {
    object *box = jpatcher_get_box(p);
    if (!box || !object_attr_get(box, sym("text")))
        return "";
    symbol *text = object_attr_getsym(box, sym("text"));
    qlong argc = 0;
    atom *argv = nullptr;
    std::string out;
    if (text && atom_setparse(&argc, &argv, text->name) == QERR_NONE && argc >= 2) {
        qlong size = 0;
        char *args = nullptr;
        if (atom_gettext(argc - 1, argv + 1, &size, &args, 0) == QERR_NONE && args)
            out = args;
        if (args)
            sysmem_freeptr(args);
    }
    if (argv)
        sysmem_freeptr(argv);
    return out;
}

std::string quoted(const char *text) {
    std::string out = "\"";
    for (const char *c = text; *c; c++) {
        if (*c == '"' || *c == '\\')
            out += '\\';
        out += *c;
    }
    return out + "\"";
}

} // namespace

extern "C" {

void jpatcher_transform_tobpatcher(object *p, symbol *, dictionary **result) {
    if (!result)
        return;
    *result = nullptr;
    jpatcher *x = patcher_record(p);
    if (!x)
        return;
    std::string args = argument_text(p);
    std::string text;
    const bool filed = x->vol != 0;
    if (filed)
        text = "@qorclass bpatcher @name " + quoted(x->name ? x->name->name : "");
    else
        text = "@qorclass bpatcher @embed 1";
    if (!args.empty())
        text += " @args " + args;
    dictionary *d = dictionary_sprintf("%s", text.c_str());
    if (d && !filed)
        jpatcher_appendtodictionary(p, d);
    *result = d;
}

void jpatcher_transforms_initclass(qorclass *c) {
    class_addtransform(c, reinterpret_cast<transform_fn>(jpatcher_transform_tobpatcher),
                       "transform_tobpatcher", nullptr, "Patcher to Bpatcher", nullptr);
}

} // extern "C"
