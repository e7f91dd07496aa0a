/*
** parameters/objects/param_owner_range.cpp
** Owner ranges: a parameter-enabled class whose objects have a range of
** their own (a minimum and maximum attribute, a size, or functions)
** declares it once, so that a parameter made for mapping takes that range
** and a range set on the parameter reaches the object. The declaration
** lives on in two invisible attributes whose attribute-attributes carry
** the class's functions and names.
*/
#include "parameters/objects/param_wrapping.h"
#include "parameters/record/param_object.h"

#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

namespace {

template <typename F> F as(void *p) { return reinterpret_cast<F>(p); }

template <typename F> void *word(F f) { return reinterpret_cast<void *>(f); }

// Passing through void (*)() lets a function of any signature be kept as a method. It must be cast
// back to its true type before it is called.
template <typename F> method as_method(F *f) {
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

// The style shares the flags word with other bits, such as the one for following overrides, so it
// is masked out before any comparison.
qlong style_of(const parameter_mappable_info *info) {
    return info->flags & PARAMETER_MAPPABLE_STYLE_MASK;
}

// For these styles install_overrides answers "not writable" when the named attributes are missing,
// and for functions even when a setter was given. Styles 0, 3 and 6 stay writable in those cases.
bool readonly_style(qlong style) { return style == 1 || style == 2 || style == 4 || style == 5; }

// An object-valued attribute-attribute holding a pointer.
void set_pointer(qorclass *c, symbol *attr, symbol *prop, void *p) {
    atom a;
    atom_setobj(&a, p);
    class_attr_addattr_atoms(c, attr, prop, param_wrap_syms().object, 0, 1, &a);
}

// "override_minimum" and the like: the attribute's name and the setter it
// had, whose place the override setter takes.
bool take_over_setter(qorclass *c, symbol *name, symbol *prop, method override_setter) {
    // This changes the class's attribute itself, so every later set through it reaches the
    // override setter. The earlier setter has to be saved in the pair before a_set is replaced,
    // because the override setter calls it to do the real change.
    auto a = name ? static_cast<qorattr *>(class_attr_get(c, name)) : nullptr;
    if (!a)
        return false;
    atom pair[2];
    atom_setsym(pair, name);
    atom_setobj(pair + 1, reinterpret_cast<void *>(a->a_set));
    class_attr_addattr_atoms(c, param_wrap_syms().minmax, prop, param_wrap_syms().atom, 0, 2,
                             pair);
    a->a_set = override_setter;
    return true;
}

// The prototype a style gives the parameters of the class's objects.
void store_style_prototype(qorclass *c, qlong style) {
    // Styles 1 to 3 give type 2 (Enum) with the range 0 to 1. Styles 4 and 5 give type 1 (Int)
    // with 0 to 127 and 0 to 255, and style 6 gives Int without a range. Any other style leaves
    // the prototype alone.
    if (style < 1 || style > 6)
        return;
    dictionary *proto = dictionary_prototypefromclass(c);
    dictionary *d = dictionary_new();
    // Either dictionary may be missing, and a new one that found no prototype to go into is freed
    // here.
    if (!proto || !d) {
        if (d)
            object_free(d);
        return;
    }
    const ParamWrapSymbols &k = param_wrap_syms();
    dictionary_appendlong(d, k.parameter_type, style <= 3 ? 2 : 1);
    if (style <= 5) {
        dictionary_appendfloat(d, k.parameter_mmin, 0.0);
        dictionary_appendfloat(d, k.parameter_mmax, style <= 3 ? 1.0 : style == 4 ? 127.0 : 255.0);
    }
    // From here on the new dictionary belongs to the prototype, so it is not freed.
    dictionary_appenddictionary(proto, k.prototype, &d->d_ob);
}

// Whether the range follows overrides, by kind; installs them.
bool install_overrides(qorclass *c, parameter_mappable_info *info) {
    // The answer decides whether the minmax attribute stays writable. The slots first, second and
    // third change meaning with the kind: two names and a flag, a name and a flag, or a getter, a
    // setter and a name to watch.
    const ParamWrapSymbols &k = param_wrap_syms();
    const qlong style = style_of(info);
    switch (info->override_kind) {
    case PARAMETER_OVERRIDE_MINMAX_ATTRS: {
        auto lo = static_cast<symbol *>(info->first), hi = static_cast<symbol *>(info->second);
        // Both attributes are checked before either setter is replaced, so a class with just one
        // of them keeps its setters untouched.
        if (!lo || !hi || !class_attr_get(c, lo) || !class_attr_get(c, hi))
            return !readonly_style(style);
        take_over_setter(c, lo, k.override_minimum, as_method(object_parameter_override_minimum_set));
        take_over_setter(c, hi, k.override_maximum, as_method(object_parameter_override_maximum_set));
        // The slot is pointer-sized but used as a flag, and only its low byte counts: any nonzero
        // value there makes the range read-only, although the overrides are installed all the
        // same.
        return (reinterpret_cast<uintptr_t>(info->third) & 0xff) == 0;
    }
    case PARAMETER_OVERRIDE_SIZE_ATTR: {
        auto size = static_cast<symbol *>(info->first);
        if (!size || !class_attr_get(c, size))
            return !readonly_style(style);
        take_over_setter(c, size, k.override_size, as_method(object_parameter_override_size_set));
        return (reinterpret_cast<uintptr_t>(info->second) & 0xff) == 0;
    }
    case PARAMETER_OVERRIDE_FUNCTIONS: {
        // Each function is optional. Without a getter, object_parameter_minmax_get falls back to
        // the record's own range.
        if (info->first)
            set_pointer(c, k.minmax, k.getter, info->first);
        if (info->second)
            set_pointer(c, k.minmax, k.setter, info->second);
        auto watched = static_cast<symbol *>(info->third);
        if (watched && class_attr_get(c, watched)) {
            atom a;
            atom_setsym(&a, watched);
            class_attr_addattr_atoms(c, k.minmax, k.override_watch, gensym("symbol"), 0, 1, &a);
        }
        // Without a setter there is nowhere to send a new range, so the attribute becomes
        // read-only whatever the style.
        return info->second && !readonly_style(style);
    }
    default:
        return false;
    }
}

qerr give_two_floats(qlong *argc, atom **argv, double lo, double hi) {
    char alloc = 0;
    if (atom_alloc_array(2, argc, argv, &alloc) != QERR_NONE)
        return QERR_OUTOFMEM;
    atom_setfloat(*argv, lo);
    atom_setfloat(*argv + 1, hi);
    return QERR_NONE;
}

// The attribute's attribute-attribute of two atoms (a name and a setter),
// read into pair; false when it is missing or incomplete.
bool read_pair(object *attr, symbol *prop, atom pair[2]) {
    // The read is offered the caller's two atoms as its buffer. If it answers with another array,
    // the two atoms are copied out and that array is freed here.
    if (!attr || !object_attr_get(attr, prop))
        return false;
    qlong argc = 2;
    atom *argv = pair;
    if (object_attr_getvalueof(attr, prop, &argc, &argv) != QERR_NONE)
        return false;
    if (argv != pair) {
        if (argc >= 2) {
            pair[0] = argv[0];
            pair[1] = argv[1];
        }
        sysmem_freeptr(argv);
    }
    // Only the name is checked, since the callers in this file use nothing but pair[0]. An empty
    // name counts as incomplete.
    return argc >= 2 && pair[0].a_type == ATOM_SYM && pair[0].a_w.w_sym &&
           pair[0].a_w.w_sym->name[0];
}

// The attribute may be null when the accessor is called directly; it is then looked up on the
// object.
object *minmax_attr_of(object *x, object *attr) {
    return attr ? attr : object_attr_get(x, param_wrap_syms().minmax);
}

// A missing property gives a null function pointer, so callers can test and call in one step. F
// must be the very type the pointer was stored from.
template <typename F> F pointer_prop(object *attr, symbol *prop) {
    if (!attr || !object_attr_get(attr, prop))
        return nullptr;
    return as<F>(object_attr_getobj(attr, prop));
}

} // namespace

extern "C" {

// Adds the two attributes, fills in what the style leaves open, stores the functions and only then
// settles whether the range can be written. info is changed on the way: missing getters and the
// follow flag are written back into the caller's structure.
void class_parameter_mappable(qorclass *c, parameter_mappable_info *info) {
    if (!c || !info || !(c->c_flags & CLASS_FLAG_PARAMETER_ENABLED))
        return;
    const ParamWrapSymbols &k = param_wrap_syms();
    // A second declaration must do nothing. Run again, take_over_setter would save the override
    // setter as the earlier one, and that setter would then end up calling itself.
    if (class_attr_get(c, k.hasminmax) || class_attr_get(c, k.minmax))
        return;
    class_addattr(c, attribute_new(k.hasminmax, k.char_, 0, as_method(object_parameter_hasminmax_get),
                                   as_method(object_parameter_hasminmax_set)));
    class_addattr(c, attribute_new(k.minmax, k.atom, 0, as_method(object_parameter_minmax_get),
                                   as_method(object_parameter_minmax_set)));
    class_attr_addattr_parse(c, k.hasminmax, k.invisible, k.long_, 0, "1");
    class_attr_addattr_parse(c, k.minmax, k.invisible, k.long_, 0, "1");

    const qlong style = style_of(info);
    store_style_prototype(c, style);
    // A toggle style without a getter of its own gets a ready one: the numbers 0 and 1 for style
    // 1, the words off and on for style 2.
    if (style == 1 && !info->enum_getter)
        info->enum_getter = object_parameter_enum_toggle_zeroone;
    if (style == 2 && !info->enum_getter)
        info->enum_getter = object_parameter_enum_toggle_offon;
    // These two styles follow the overrides even when the caller did not set the flag.
    if (style == 3 || style == 6)
        info->flags |= PARAMETER_MAPPABLE_FOLLOWS_OVERRIDES;
    // Item functions are stored just for the Enum styles; for any other style an enum getter or
    // setter in info is ignored.
    if (style >= 1 && style <= 3) {
        if (info->enum_getter)
            set_pointer(c, k.minmax, k.enumgetter, word(info->enum_getter));
        if (info->enum_setter)
            set_pointer(c, k.minmax, k.enumsetter, word(info->enum_setter));
    }

    // A class that does not say otherwise is taken to have a range on all its objects.
    if (!info->hasminmax_getter)
        info->hasminmax_getter = object_parameter_hasminmax_true;
    set_pointer(c, k.hasminmax, k.getter, word(info->hasminmax_getter));
    if (info->hasminmax_setter)
        set_pointer(c, k.hasminmax, k.setter, word(info->hasminmax_setter));

    // The flag is tested first, so without it no override is installed at all. The minmax
    // attribute is then read-only and reads the parameter's own range.
    const bool writable =
        (info->flags & PARAMETER_MAPPABLE_FOLLOWS_OVERRIDES) && install_overrides(c, info);
    if (!writable)
        class_attr_addattr_parse(c, k.minmax, k.readonly, k.long_, 0, "1");
}

qerr object_parameter_hasminmax_get(object *x, object *attr, qlong *argc, atom **argv) {
    if (!argc || !argv)
        return QERR_BADARG;
    if (!attr)
        attr = object_attr_get(x, param_wrap_syms().hasminmax);
    auto getter = pointer_prop<parameter_hasminmax_getter>(attr, param_wrap_syms().getter);
    char alloc = 0;
    if (atom_alloc(argc, argv, &alloc) != QERR_NONE)
        return QERR_OUTOFMEM;
    // Whatever the getter answers is reduced to 0 or 1, and a missing getter reads as 0.
    atom_setlong(*argv, getter ? (getter(x) ? 1 : 0) : 0);
    *argc = 1;
    return QERR_NONE;
}

qerr object_parameter_hasminmax_set(object *x, object *attr, qlong argc, atom *argv) {
    if (!attr)
        attr = object_attr_get(x, param_wrap_syms().hasminmax);
    auto setter = pointer_prop<parameter_hasminmax_setter>(attr, param_wrap_syms().setter);
    // Without a stored setter the call succeeds and changes nothing.
    if (setter && argc > 0 && argv)
        setter(x, atom_getlong(argv) != 0 ? 1 : 0);
    return QERR_NONE;
}

qlong object_parameter_hasminmax_true(object *) { return 1; }

qlong object_parameter_hasminmax_false(object *) { return 0; }

// The sources are tried in a fixed order: the two bound attributes, the size attribute, the getter
// function and last the parameter's record. Once an override property exists, a failure there is
// an error and does not fall through to the next source.
qerr object_parameter_minmax_get(object *x, object *attr, qlong *argc, atom **argv) {
    if (!x || !argc || !argv)
        return QERR_BADARG;
    const ParamWrapSymbols &k = param_wrap_syms();
    attr = minmax_attr_of(x, attr);
    atom lo[2], hi[2];
    if (attr && object_attr_get(attr, k.override_minimum)) {
        // An object that currently answers no to hasminmax has no range to give, so the read fails
        // instead of returning stale bounds.
        if (!read_pair(attr, k.override_minimum, lo) || !read_pair(attr, k.override_maximum, hi) ||
            object_attr_getlong(x, k.hasminmax) == 0)
            return QERR_GENERIC;
        return give_two_floats(argc, argv, object_attr_getfloat(x, lo[0].a_w.w_sym),
                               object_attr_getfloat(x, hi[0].a_w.w_sym));
    }
    if (attr && object_attr_get(attr, k.override_size)) {
        if (!read_pair(attr, k.override_size, lo))
            return QERR_GENERIC;
        // A size counts items from 0, so a size of 16 reads as the range 0 to 15.
        return give_two_floats(argc, argv, 0.0, object_attr_getfloat(x, lo[0].a_w.w_sym) - 1.0);
    }
    if (auto getter = pointer_prop<parameter_range_getter>(attr, k.getter)) {
        double mn = 0, mx = 0;
        if (getter(x, &mn, &mx) != QERR_NONE)
            return QERR_GENERIC;
        return give_two_floats(argc, argv, mn, mx);
    }
    param_object *record = param_object_from_owner(x);
    if (!record)
        return QERR_GENERIC;
    return give_two_floats(argc, argv, record->mmin, record->mmax);
}

qerr object_parameter_minmax_set(object *x, object *attr, qlong argc, atom *argv) {
    if (!x || argc < 2 || !argv)
        return QERR_GENERIC;
    const ParamWrapSymbols &k = param_wrap_syms();
    attr = minmax_attr_of(x, attr);
    atom lo[2], hi[2];
    // Both pairs must be readable before anything is written. The minimum goes first, and if it
    // fails the maximum is left alone and the error is passed on.
    if (read_pair(attr, k.override_minimum, lo) && read_pair(attr, k.override_maximum, hi)) {
        const qerr first = object_attr_setfloat(x, lo[0].a_w.w_sym, atom_getfloat(argv));
        if (first != QERR_NONE)
            return first;
        return object_attr_setfloat(x, hi[0].a_w.w_sym, atom_getfloat(argv + 1));
    }
    // The inverse of the read: a maximum of 15 becomes a size of 16. The minimum offered is
    // dropped, as a size has no place for it.
    if (read_pair(attr, k.override_size, lo))
        return object_attr_setfloat(x, lo[0].a_w.w_sym, atom_getfloat(argv + 1) + 1.0);
    if (auto setter = pointer_prop<parameter_range_setter>(attr, k.setter))
        return setter(x, atom_getfloat(argv), atom_getfloat(argv + 1));
    return QERR_GENERIC;
}

// The last argument is not looked at: both items are answered whatever it holds.
qerr object_parameter_enum_toggle_zeroone(object *, qlong *count, atom **atoms, qlong) {
    if (!count || !atoms)
        return QERR_GENERIC;
    char alloc = 0;
    if (atom_alloc_array(2, count, atoms, &alloc) != QERR_NONE)
        return QERR_OUTOFMEM;
    atom_setlong(*atoms, 0);
    atom_setlong(*atoms + 1, 1);
    return QERR_NONE;
}

// The items are symbols here, with off at index 0 and on at index 1, matching the stored range of
// 0 to 1.
qerr object_parameter_enum_toggle_offon(object *, qlong *count, atom **atoms, qlong) {
    if (!count || !atoms)
        return QERR_GENERIC;
    char alloc = 0;
    if (atom_alloc_array(2, count, atoms, &alloc) != QERR_NONE)
        return QERR_OUTOFMEM;
    atom_setsym(*atoms, param_wrap_syms().off);
    atom_setsym(*atoms + 1, param_wrap_syms().on);
    return QERR_NONE;
}

} // extern "C"
