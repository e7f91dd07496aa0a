/*
** patcher/document/document_styles.cpp
** The named styles a document defines: each element of its "styles"
** array merged into the patcher's styles when it is read or a template
** is applied, and the array written back by the styles layer.
*/
#include "patcher/document/patcher_document.h"

#include "patcher/patchers/patcher_object.h"
#include "patcher/patchers/patchers_hooks.h"

#include "qor/atom.h"
#include "qor/dictionary.h"
#include "qor/object.h"
#include "qor/symbol.h"

using namespace qor;

extern "C" {

qerr jpatcher_definestylesfromdictionary(object *p, dictionary *d, qlong *conflict) {
    if (conflict)
        *conflict = 0;
    auto merge = patchers_hooks().style_merge;
    qlong n = 0;
    atom *elements = nullptr;
    if (!p || !d || !merge || dictionary_getatoms(d, gensym("styles"), &n, &elements) != QERR_NONE)
        return QERR_NONE;
    for (qlong i = 0; i < n; i++) {
        auto *style = static_cast<object *>(atom_getobj(elements + i));
        if (!style || object_classname(style) != gensym("dictionary"))
            continue;
        qlong changed = 0;
        merge(p, reinterpret_cast<dictionary *>(style), &changed);
        if (changed && conflict)
            *conflict = 1;
    }
    return QERR_NONE;
}

void jpatcher_boxstyles_appendtodictionary(object *p, dictionary *d) {
    if (auto write = patchers_hooks().styles_appendtodictionary; write && p && d)
        write(p, d);
}

} // extern "C"
