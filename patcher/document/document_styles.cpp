/*
** patcher/document/document_styles.cpp
** The named styles a document defines: each element of its "styles"
** array merged into the patcher's styles when it is read or a template
** is applied, and the array written back by the styles layer.
**
** A saved document must read back to itself: the first style of a name
** in a document is the one kept (a later one of that name only tells of
** a conflict, as a style the patcher already has does), and the scalar
** entries of a style may come as one-atom arrays, which is how the
** writer gives them back.
*/
#include "patcher/document/patcher_document.h"

#include "patcher/patchers/patcher_object.h"
#include "patcher/patchers/patchers_hooks.h"

#include "patcher/patchers/patcher_record.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/linklist.h"
#include "qor/dictionary.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

using namespace qor;

namespace {

// The style with its "name", "parentstyle" and "multi" as plain atoms.
dictionary *with_scalars(dictionary *style) {
    dictionary *copy = dictionary_clone(style);
    if (!copy)
        return nullptr;
    for (const char *key : {"name", "parentstyle", "multi"}) {
        qlong n = 0;
        atom *values = nullptr;
        if (!dictionary_entryisatomarray(copy, gensym(key)) ||
            dictionary_getatoms(copy, gensym(key), &n, &values) != QERR_NONE || n < 1 ||
            atom_gettype(values) == ATOM_OBJ)
            continue;
        atom first = values[0];
        dictionary_appendatom(copy, gensym(key), &first); // in place: the key keeps its row
    }
    return copy;
}

} // namespace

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
        auto *element = static_cast<object *>(atom_getobj(elements + i));
        if (!element || object_classname(element) != gensym("dictionary"))
            continue;
        dictionary *style = with_scalars(reinterpret_cast<dictionary *>(element));
        if (!style)
            continue;
        qlong changed = 0;
        merge(p, style, &changed); // a name already merged keeps its first style
        object_free(style);
        if (changed && conflict)
            *conflict = 1;
    }
    return QERR_NONE;
}

void jpatcher_applystyledifferences(object *p, dictionary *d) {
    jpatcher *x = patcher_record(p);
    auto merge = patchers_hooks().style_merge;
    auto apply = patchers_hooks().style_applydifferences;
    qlong n = 0;
    atom *elements = nullptr;
    if (!x || !d || !merge || !apply || !x->p_boxes ||
        dictionary_getatoms(d, gensym("styles"), &n, &elements) != QERR_NONE)
        return;
    std::vector<symbol *> seen;
    for (qlong i = 0; i < n; i++) {
        auto *element = static_cast<object *>(atom_getobj(elements + i));
        if (!element || object_classname(element) != gensym("dictionary"))
            continue;
        dictionary *style = with_scalars(reinterpret_cast<dictionary *>(element));
        symbol *name = nullptr;
        // Only the first style of a name is the one its boxes were saved with.
        if (!style || dictionary_getsym(style, gensym("name"), &name) != QERR_NONE || !name ||
            std::find(seen.begin(), seen.end(), name) != seen.end()) {
            if (style)
                object_free(style);
            continue;
        }
        seen.push_back(name);
        qlong changed = 0;
        merge(p, style, &changed); // the name is known now: this only compares
        if (changed)
            for (linklist_element *e = x->p_boxes->l_head; e; e = e->next) {
                auto *box = static_cast<object *>(e->item);
                if (box && object_attr_getsym(box, gensym("style")) == name)
                    apply(p, box, name, style);
            }
        object_free(style);
    }
}

void jpatcher_boxstyles_appendtodictionary(object *p, dictionary *d) {
    if (auto write = patchers_hooks().styles_appendtodictionary; write && p && d)
        write(p, d);
}

} // extern "C"
