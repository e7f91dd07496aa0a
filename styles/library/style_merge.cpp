/*
** styles/library/style_merge.cpp
** Comparing and copying styles, merging a library style into the
** context of an object, merging a saved style into a patcher, and giving
** a box the look of the saved style it was written with when the style
** now known under that name differs.
*/
#include "styles/library/style_library.h"

#include "styles/inheritance/style_record.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/dictionary.h"
#include "qor/object.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cmath>
#include <vector>

namespace {

using qor::style_syms;

// Compares styles by value and uses the result to decide whether a style has to be copied, renamed
// or reported as changed when it enters a patcher. Attributes and their keys are walked as sorted
// symbol lists, so two styles can be matched list against list whatever order their dictionaries
// hold. A style made here belongs to this code until style_store accepts it, and is freed on the
// paths where it is not stored. For boxes, the saved style is put into the patcher under a
// temporary name just long enough to read what the box would look like with it.
std::vector<symbol *> sorted_keys(dictionary *d) {
    std::vector<symbol *> out;
    qlong n = 0;
    symbol **keys = nullptr;
    if (d && dictionary_getkeys(d, &n, &keys) == QERR_NONE && keys) {
        out.assign(keys, keys + n);
        dictionary_freekeys(d, n, keys);
    }
    if (!out.empty())
        symbolarray_sort(qlong(out.size()), out.data());
    return out;
}

dictionary *entry_of(dictionary *values, symbol *attr) {
    object *o = nullptr;
    return dictionary_getdictionary(values, attr, &o) == QERR_NONE
               ? reinterpret_cast<dictionary *>(o)
               : nullptr;
}

// Colours compare as the 0..255 components they show.
bool same_value(qlong n, const atom *a, qlong m, const atom *b) {
    if (n != m)
        return false;
    if (n == 1 && atom_gettype(a) == ATOM_OBJ && atom_gettype(b) == ATOM_OBJ)
        return true;
    if (n == 4) {
        for (int i = 0; i < 4; ++i)
            if (std::lround(atom_getfloat(a + i) * 255) != std::lround(atom_getfloat(b + i) * 255))
                return false;
        return true;
    }
    return n == 0 || atom_equal(a, b);
}

// The caller offers room for four atoms. When the value comes back in another array, the out
// pointer no longer equals buf and the caller must free it.
bool read_value(t_style *s, symbol *attr, symbol *key, qlong *n, atom (&buf)[4], atom **out) {
    *n = 4;
    *out = buf;
    return style_getvalueof(s, attr, nullptr, key, n, out, nullptr) == QERR_NONE;
}

void flag_all(t_style *s) {
    for (symbol *attr : sorted_keys(s->values))
        qor::inheritab_setflag(&s->header, attr, qor::kInheritLocal, 0);
}

// Whether two value lists differ, floats within 0.001 counting as equal.
bool differs(qlong n, const atom *a, qlong m, const atom *b) {
    if (n != m)
        return true;
    for (qlong i = 0; i < n; ++i) {
        const bool numbers = (atom_gettype(a + i) == ATOM_FLOAT || atom_gettype(a + i) == ATOM_LONG) &&
                             (atom_gettype(b + i) == ATOM_FLOAT || atom_gettype(b + i) == ATOM_LONG);
        if (numbers ? std::fabs(atom_getfloat(a + i) - atom_getfloat(b + i)) >= 0.001
                    : !atom_equal(a + i, b + i))
            return true;
    }
    return false;
}

} // namespace

extern "C" {

// Name and parent are left out of the comparison, so two styles with the same values are equal
// even when based on different parents. Two null styles are equal; one null is not.
qlong style_equal(t_style *a, t_style *b) {
    if (!a || !b)
        return a == b;
    if (a->multi != b->multi)
        return 0;
    const std::vector<symbol *> attrs = sorted_keys(a->values);
    if (attrs != sorted_keys(b->values))
        return 0;
    for (symbol *attr : attrs) {
        const std::vector<symbol *> keys = sorted_keys(entry_of(a->values, attr));
        if (keys != sorted_keys(entry_of(b->values, attr)))
            return 0;
        for (symbol *key : keys) {
            atom ba[4], bb[4];
            atom *va = nullptr, *vb = nullptr;
            qlong na = 0, nb = 0;
            const bool ra = read_value(a, attr, key, &na, ba, &va);
            const bool rb = read_value(b, attr, key, &nb, bb, &vb);
            // A key that can be read in neither style counts as equal; one that can be read in
            // only one of them makes the styles differ.
            const bool same = ra == rb && (!ra || same_value(na, va, nb, vb));
            if (va && va != ba)
                sysmem_freeptr(va);
            if (vb && vb != bb)
                sysmem_freeptr(vb);
            if (!same)
                return 0;
        }
    }
    return 1;
}

// With clone set, the destination's values are replaced by a copy of the source's; without it,
// only attributes the destination lacks are added. Given a context, the walk goes on to the
// parents in that second way, so the nearest style wins: if the child sets A and the parent sets A
// and B, the result has the child's A and the parent's B. A null context stops after the source
// itself.
void style_copy_internal(object *context, t_style *source, t_style *destination, qlong clone) {
    for (int depth = 0; source && destination && depth < qor::kStyleSearchLimit; ++depth) {
        if (clone) {
            if (dictionary *copy = dictionary_clone(source->values)) {
                object_free(destination->values);
                destination->values = copy;
            }
        } else {
            for (symbol *attr : sorted_keys(source->values)) {
                dictionary *entry = entry_of(source->values, attr);
                if (!entry || dictionary_hasentry(destination->values, attr))
                    continue;
                if (dictionary *copy = dictionary_clone(entry))
                    dictionary_appenddictionary(destination->values, attr, &copy->d_ob);
            }
        }
        flag_all(destination);
        if (!context)
            return;
        object *parent = nullptr;
        style_getparent(source, context, &parent);
        // A style that names itself as parent ends the walk here; a longer cycle of parents ends
        // at the search limit.
        if (!parent || parent == &source->header || !qor::is_style(parent))
            return;
        source = reinterpret_cast<t_style *>(parent);
        clone = 0;
    }
}

void style_merge(object *x, symbol **name) {
    if (!x || !name || !*name)
        return;
    t_style *library = style_lookup(nullptr, *name);
    if (!library)
        return;
    t_style *seen = style_lookup(x, *name);
    if (seen && seen != library) {
        // An equal style under this name is used as it is. A different one must not be
        // overwritten, so the copy gets a unique name, which the caller receives through name.
        if (style_equal(seen, library))
            return;
        *name = style_uniquename(x, *name);
    } else if (seen == library) {
        return;
    }
    t_style *made = style_new(*name);
    if (!made)
        return;
    // The null context copies the library style's own values only; what it inherits stays
    // inherited, through the parent name set next.
    style_copy_internal(nullptr, library, made, 1);
    made->parent = library->parent;
    if (style_store(style_context(x), *name, made) != QERR_NONE)
        object_free(made);
}

qerr style_mergetopatcher(object *patcher, dictionary *d, qlong *changed) {
    if (changed)
        *changed = 0;
    if (!patcher || !d)
        return QERR_BADARG;
    // A name from the document is refused before it can forge a table key.
    symbol *name = nullptr;
    if (dictionary_getsym(d, style_syms().name, &name) == QERR_NONE && name &&
        !qor::style_name_ok(name, "patcher styles", patcher))
        return QERR_BADARG;
    t_style *s = style_fromdictionary(d);
    if (!s)
        return QERR_BADARG;
    // The patcher's own style wins over the saved one. The caller learns through changed that they
    // differ, and can then keep a box's look with style_applydifferences.
    if (t_style *seen = style_lookup(patcher, s->name)) {
        if (changed && !style_equal(seen, s))
            *changed = 1;
        object_free(s);
        return QERR_NONE;
    }
    const qerr r = style_store(patcher, s->name, s);
    if (r != QERR_NONE)
        object_free(s);
    return r;
}

void style_applydifferences(object *patcher, object *box, symbol *name, dictionary *saved) {
    if (!patcher || !box || !name || !saved)
        return;
    t_style *s = style_fromdictionary(saved);
    if (!s)
        return;
    // A unique name keeps the saved style apart from the patcher's style of the same name, so both
    // are present while they are compared.
    symbol *temporary = symbol_unique();
    s->name = temporary;
    if (style_store(patcher, temporary, s) != QERR_NONE) {
        object_free(s);
        return;
    }
    symbol *style = style_syms().style;
    struct Difference {
        symbol *attr;
        qlong n;
        atom *atoms;
    };
    std::vector<Difference> keep;
    qlong count = 0;
    symbol **names = nullptr;
    object_attr_getstylenames(box, &count, &names);
    for (qlong i = 0; i < count; ++i) {
        if (!object_attr_isstyleattr(box, names[i]))
            continue;
        qlong ns = 0, nn = 0;
        atom *vs = nullptr, *vn = nullptr;
        // The box wears the saved style for one reading and the current style for the next, so
        // each value is resolved as the box itself would resolve it.
        object_attr_setsym(box, style, temporary);
        object_attr_getvalueof(box, names[i], &ns, &vs);
        object_attr_setsym(box, style, name);
        object_attr_getvalueof(box, names[i], &nn, &vn);
        if (vs && differs(ns, vs, nn, vn)) {
            // The array moves into the list, and clearing vs keeps it from being freed below while
            // the list still needs it.
            keep.push_back({names[i], ns, vs});
            vs = nullptr;
        }
        if (vs)
            sysmem_freeptr(vs);
        if (vn)
            sysmem_freeptr(vn);
    }
    if (names)
        sysmem_freeptr(names);
    object_attr_setsym(box, style, name);
    // Values are written only after the last comparison, since a value set on the box during the
    // loop could hide what the two styles give.
    for (Difference &d : keep) {
        object_attr_setvalueof(box, d.attr, d.n, d.atoms);
        sysmem_freeptr(d.atoms);
    }
    // The box is back on its real style by now, so the temporary one can leave the table, and it
    // is freed only after that.
    style_remove(patcher, temporary, 0);
    object_free(s);
}

} // extern "C"
