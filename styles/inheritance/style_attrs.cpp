/*
** styles/inheritance/style_attrs.cpp
** Style attributes: an attribute whose value, until the object sets its
** own, is read from the object's style and its parents, the patcher, and
** last the global style. Writes complete on the main thread; writing the
** value already inherited keeps it inherited.
*/
#include "styles/inheritance/style_record.h"
#include "styles/fills/fills.h"
#include "styles/inheritance/inheritab.h"

#include "qor/symbol.h"

#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/defer.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/sysmem.h"
#include "qor/systhread.h"

#include <cstdint>

namespace qor {
namespace {

using getter_fn = qerr (*)(void *, object *, qlong *, atom **);
using setter_fn = qerr (*)(void *, object *, qlong, atom *);

qorattr *as_attr(object *attr) { return reinterpret_cast<qorattr *>(attr); }

// Lets the search take the same step from any kind of source: a style leads to its parent's name,
// any other object to the style it names. The empty symbol means there is no further style to try.
symbol *style_name_of(object *c) {
    if (is_style(c))
        return reinterpret_cast<t_style *>(c)->parent;
    symbol *s = nullptr;
    if (object_obex_lookupsym(c, style_syms().style, &s) != QERR_NONE || !s)
        return style_syms().empty;
    return s;
}

// Decides whether the search stops at c. An ordinary object needs both the attribute and the
// own-value flag; a style needs the flag and an entry in its values.
bool holds_value(object *c, symbol *s, object *asker) {
    if (!is_style(c))
        return object_attr_get(c, s) && (inheritab_getflags(c, s) & kInheritLocal);
    auto *st = reinterpret_cast<t_style *>(c);
    // The global style says yes even without an entry, which makes it the end of the search.
    if (st == style_getglobal())
        return true;
    if (!(inheritab_getflags(c, s) & kInheritLocal))
        return false;
    object *entry = nullptr;
    if (dictionary_getdictionary(st->values, s, &entry) != QERR_NONE || !entry)
        return false;
    // In a multi style the entry is itself a dictionary keyed by class name. If it holds only
    // "slider" and the asker is a "button", the answer is no and the search goes on to the parent.
    return !st->multi ||
           dictionary_hasentry(reinterpret_cast<dictionary *>(entry), object_classname(asker));
}

// The accessor the class had before the style accessors replaced it.
method saved_accessor(object *x, symbol *attrname, symbol *which) {
    // The value is read into this one atom on the stack, so nothing has to be freed. The type
    // check matters because the pointer is about to be called as a function.
    atom a;
    atom *ap = &a;
    qlong n = 1;
    if (object_attr_attr_getvalueof(x, attrname, which, &n, &ap) != QERR_NONE || n < 1 ||
        atom_gettype(ap) != ATOM_OBJ)
        return nullptr;
    return reinterpret_cast<method>(atom_getobj(ap));
}

method default_accessor(object *attr, symbol *which) {
    return reinterpret_cast<method>(object_method(attr, which));
}

bool is_fill(object *x, symbol *attrname) {
    return object_attr_attr_get(x, attrname, style_syms().fill) &&
           object_attr_attr_getlong(x, attrname, style_syms().fill);
}

// Reads the value c holds itself, bypassing the style getter, which would start the search again.
// Fills have their own storage; otherwise the class's saved getter is preferred to the attribute's
// default one.
qerr read_own(object *c, symbol *s, qlong *argc, atom **argv) {
    object *attr = object_attr_get(c, s);
    if (!attr)
        return QERR_GENERIC;
    if (is_fill(c, s))
        return object_style_fill_getvalueof(c, s, argc, argv);
    method m = saved_accessor(c, s, style_syms().get);
    if (!m)
        m = default_accessor(attr, style_syms().get_default);
    if (!m)
        return QERR_GENERIC;
    // The accessor is called on the attribute's target, which need not be c itself, and through
    // the getter's real signature, which is what the cast restores.
    return reinterpret_cast<getter_fn>(reinterpret_cast<void (*)()>(m))(object_attr_gettarget(c, s), attr, argc, argv);
}

// The counterpart of read_own for writing. It does not look at fills, so set_now has to turn those
// away first.
qerr write_own(object *x, object *attr, qlong argc, atom *argv) {
    symbol *name = as_attr(attr)->a_name;
    method m = saved_accessor(x, name, style_syms().set);
    if (!m)
        m = default_accessor(attr, style_syms().set_default);
    if (!m)
        return QERR_GENERIC;
    return reinterpret_cast<setter_fn>(reinterpret_cast<void (*)()>(m))(object_attr_gettarget(x, name), attr, argc, argv);
}

void report_loop(t_style *s) {
    // exchange returns the previous value, so a loop is reported once per style even if two
    // threads find it together.
    if (!s->loop_reported.exchange(true))
        error("style %s: its parent styles form a loop", s->name->name);
}

bool seen_before(t_style *const *seen, int n, t_style *s) {
    for (int i = 0; i < n; ++i)
        if (seen[i] == s)
            return true;
    return false;
}

// The search: the object, its style and the style's parents, then the
// parent source's answer to "style_getparent", and so on.
qerr search(object *x, symbol *s, symbol *n, qlong *argc, atom **argv) {
    // c is the place being examined and p the last source that was not reached as a named style;
    // only p is asked for the next parent. For a box with style A, whose parent is B, c goes box,
    // A, B while p stays the box, and then both move to the patcher.
    object *c = x, *p = x;
    t_style *seen[kStyleSearchLimit];
    int nseen = 0;
    // Every move costs a step, between styles or to a parent, so the search always ends. At most
    // one style is recorded per step, so seen cannot overflow.
    for (int step = 0; step < kStyleSearchLimit; ++step) {
        if (holds_value(c, s, x)) {
            if (is_style(c))
                return style_getvalueof(reinterpret_cast<t_style *>(c), s, n,
                                        object_classname(x), argc, argv, x);
            return read_own(c, s, argc, argv);
        }
        symbol *name = style_name_of(c);
        if (name != style_syms().empty) {
            if (t_style *st = style_lookup(c, name)) {
                // With A's parent B and B's parent A, the second arrival at A is caught here and
                // the read fails instead of going round until the steps run out.
                if (seen_before(seen, nseen, st)) {
                    report_loop(st);
                    return QERR_GENERIC;
                }
                seen[nseen++] = st;
                c = &st->header;
                continue;
            }
        }
        // Reached when there is no further style name, or when the name does not resolve: a
        // missing style is passed over, not treated as an error.
        method m = object_getmethod(p, style_syms().style_getparent);
        if (!m)
            return QERR_GENERIC;
        object *parent = nullptr;
        const auto r = static_cast<qerr>(reinterpret_cast<intptr_t>(m(p, x, &parent)));
        if (r != QERR_NONE)
            return r;
        if (!parent)
            return QERR_GENERIC;
        c = p = parent;
        // The list restarts with each parent source, since a box and its patcher may well use the
        // same style without any loop.
        nseen = 0;
    }
    if (nseen > 0)
        report_loop(seen[nseen - 1]);
    return QERR_GENERIC;
}

// Counts are compared first, so neither array is read past its end, and two empty values are
// equal.
bool same_atoms(qlong n1, const atom *a1, qlong n2, const atom *a2) {
    if (n1 != n2)
        return false;
    for (qlong i = 0; i < n1; ++i)
        if (!atom_equal(a1 + i, a2 + i))
            return false;
    return true;
}

void set_now(object *x, symbol *name, qlong argc, atom *argv) {
    object *attr = object_attr_get(x, name);
    if (!attr)
        return;
    if (is_fill(x, name)) {
        object_style_fill_setvalueof(x, name, argc, argv);
        return;
    }
    // A value that is already the object's own stays so, even when the new one equals what would
    // be inherited, so no comparison is needed.
    if (inheritab_getflags(x, name) & kInheritLocal) {
        write_own(x, attr, argc, argv);
        return;
    }
    qlong n = 0;
    atom *now = nullptr;
    // If the search finds 12 and 12 is written, the value is stored but the attribute goes on
    // inheriting, and follows later changes of the style. Writing 14 makes it the object's own. If
    // nothing could be found to inherit, any write does so.
    const bool had = search(x, name, name, &n, &now) == QERR_NONE;
    const bool differs = !had || !same_atoms(n, now, argc, argv);
    sysmem_freeptr(now);
    write_own(x, attr, argc, argv);
    if (differs)
        inheritab_setflag(x, name, kInheritLocal, 0);
}

// Takes the argument form that defer calls with and hands over to set_now, now on the main thread.
void set_deferred(void *x, symbol *name, short argc, atom *argv) {
    set_now(static_cast<object *>(x), name, argc, argv);
}

// Keeps the class's own accessor where the style accessor will call it.
void save_accessor(qorclass *c, symbol *attrname, symbol *which, symbol *dflt) {
    object *attr = static_cast<object *>(class_attr_get(c, attrname));
    // An accessor that has already been saved is kept and not replaced.
    if (!attr || class_attr_attr_get(c, attrname, which))
        return;
    if (object_method(attr, gensym("get_filterset")))
        return;
    method current = reinterpret_cast<method>(object_method(attr, gensym("getmethod"), which));
    method fallback = default_accessor(attr, dflt);
    // A default accessor is not saved, because read_own and write_own fall back to the default
    // when nothing is stored.
    if (!current || current == fallback)
        return;
    atom a;
    // Stored as an object atom, the type saved_accessor insists on when reading it back.
    atom_setobj(&a, reinterpret_cast<void *>(current));
    class_attr_addattr_atoms(c, attrname, which, gensym("pointer"), 0, 1, &a);
}

} // namespace
} // namespace qor

using namespace qor;

extern "C" {

qerr object_style_getter(object *x, object *attr, qlong *argc, atom **argv) {
    if (!x || !attr || !argc || !argv)
        return QERR_BADARG;
    symbol *n = as_attr(attr)->a_name;
    symbol *s = n;
    // A mapped attribute is looked up in the styles under its mapped name, but only while it has
    // no value of its own. If "elementcolor" maps to "color", s becomes "color" while n stays
    // "elementcolor"; once set locally, both are "elementcolor".
    if (!(inheritab_getflags(x, n) & kInheritLocal))
        if (symbol *mapped = object_attr_stylemapname(x, n))
            s = mapped;
    return search(x, s, n, argc, argv);
}

qerr object_style_setter(object *x, object *attr, qlong argc, atom *argv) {
    // No atoms with a null argv is accepted; a null argv with a positive count is not.
    if (!x || !attr || argc < 0 || (argc > 0 && !argv))
        return QERR_BADARG;
    symbol *n = as_attr(attr)->a_name;
    // On another thread the write is only queued, so success means accepted, and a read straight
    // afterwards may still give the old value.
    if (systhread_ismainthread())
        set_now(x, n, argc, argv);
    else
        defer(x, set_deferred, n, static_cast<short>(argc), argv);
    return QERR_NONE;
}

qerr class_attr_setstyle(qorclass *c, symbol *attrname) {
    if (!c || !attrname)
        return QERR_BADARG;
    auto *attr = static_cast<qorattr *>(class_attr_get(c, attrname));
    if (!attr)
        return QERR_GENERIC;
    // Both accessors must be saved before the two assignments below. Afterwards the attribute
    // would report the style accessors as its own, and reading or writing a value would call
    // itself.
    save_accessor(c, attrname, style_syms().get, style_syms().get_default);
    save_accessor(c, attrname, style_syms().set, style_syms().set_default);
    attr->a_get = as_method(object_style_getter);
    attr->a_set = as_method(object_style_setter);
    atom one;
    atom_setlong(&one, 1);
    class_attr_addattr_atoms(c, attrname, gensym("paint"), gensym("long"), 0, 1, &one);
    // A "save" property the class has already given the attribute is left as it is, whatever its
    // value.
    if (!class_attr_attr_get(c, attrname, gensym("save")))
        class_attr_addattr_atoms(c, attrname, gensym("save"), gensym("long"), 0, 1, &one);
    // The first style attribute of a class also brings in "style", "parentstyle" and the related
    // messages.
    if (!class_attr_get(c, style_syms().style))
        return class_addstyleattr(c);
    return QERR_NONE;
}


// The getter is what marks a style attribute, so replacing a_get afterwards would take the
// attribute out of the styles. Fill getters count as well.
qlong attribute_isstyleattr(object *attr) {
    if (!attr)
        return 0;
    method get = as_attr(attr)->a_get;
    return get == as_method(object_style_getter) || fill_isdictionarygetter(get) ? 1 : 0;
}

qlong object_attr_isstyleattr(object *x, symbol *attrname) {
    // These two choose the style instead of taking values from it, so they are ruled out by name.
    if (!x || !attrname || attrname == style_syms().style || attrname == style_syms().parentstyle)
        return 0;
    return attribute_isstyleattr(object_attr_get(x, attrname));
}

symbol *object_attr_stylemapname(object *x, symbol *attrname) {
    if (!x || !attrname || !object_attr_attr_get(x, attrname, style_syms().stylemap))
        return nullptr;
    return object_attr_attr_getsym(x, attrname, style_syms().stylemap);
}

// Records the mapping in both directions: a property on the attribute gives the style's name for
// it, and a table on the class, made at the first mapping, leads from that name back to the
// attribute.
qerr class_attr_stylemap(qorclass *c, symbol *attrname, symbol *stylename) {
    if (!c || !attrname || !stylename)
        return QERR_BADARG;
    atom a;
    atom_setsym(&a, stylename);
    class_attr_addattr_atoms(c, attrname, style_syms().stylemap, gensym("symbol"), 0, 1, &a);
    symbol *key = gensym("stylemaptab");
    auto *t = static_cast<hashtab *>(class_extra_lookup(c, key));
    if (!t) {
        t = hashtab_new(0);
        if (!t || class_extra_store(c, key, reinterpret_cast<object *>(t)) != QERR_NONE)
            return QERR_GENERIC;
        hashtab_readonly(t, 1);
    }
    return hashtab_storesym(t, stylename, attrname);
}

// A name without a mapping comes back unchanged, so callers can pass any style name through here.
symbol *object_attr_attrname_forstylemap(object *x, symbol *stylename) {
    if (!x || !stylename)
        return stylename;
    auto *t = static_cast<hashtab *>(class_extra_lookup(object_class(x), gensym("stylemaptab")));
    symbol *name = nullptr;
    if (t && hashtab_lookupsym(t, stylename, &name) == QERR_NONE && name)
        return name;
    return stylename;
}

// Uses the class's ready list when there is one. Having no style attributes is a success with a
// count of 0; otherwise the names come back sorted and the caller frees the array.
qerr object_attr_getstylenames(object *x, qlong *count, symbol ***names) {
    if (!x || !count || !names)
        return QERR_BADARG;
    *count = 0;
    *names = nullptr;
    auto *t = static_cast<hashtab *>(class_extra_lookup(object_class(x), style_syms().stylenames));
    if (t) {
        if (hashtab_getkeys(t, count, names) != QERR_NONE || *count == 0)
            return QERR_NONE;
        return symbolarray_sort(*count, *names);
    }
    // A class that has not yet built its prototype has no list: ask its
    // attributes.
    qlong n = 0;
    symbol **all = nullptr;
    if (object_attr_getnames(x, &n, &all) != QERR_NONE || !all)
        return QERR_NONE;
    qlong kept = 0;
    // Packs the kept names to the front of the same array. kept never passes i, so no name is
    // overwritten before it is read: a, b, c without b becomes a, c with a count of 2.
    for (qlong i = 0; i < n; ++i)
        if (object_attr_isstyleattr(x, all[i]))
            all[kept++] = all[i];
    if (kept == 0) {
        // The caller is given a null array in this case, so this one has to be freed here.
        sysmem_freeptr(all);
        return QERR_NONE;
    }
    *count = kept;
    *names = all;
    return symbolarray_sort(kept, all);
}

} // extern "C"
