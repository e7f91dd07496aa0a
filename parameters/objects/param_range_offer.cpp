/*
** parameters/objects/param_range_offer.cpp
** Between a parameter's range and its owner's: the owner's range as the
** range atoms of a parameter, a parameter range offered to the owner
** (which may take it, or answer with a range of its own), and the setters
** that stand in for the owner's own range attributes so that a change
** there reaches the parameter. Item lists made from a number stop at what
** "parameter_enum" holds: a document may ask for any size.
*/
#include "parameters/objects/param_wrapping.h"
#include "parameters/record/param_object.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cmath>

namespace {

// Codes for object_parameter_setinfo, which turns each into the name of a record attribute.
constexpr qlong kInfoMinimum = 6;
constexpr qlong kInfoMaximum = 7;
constexpr qlong kInfoRange = 39;

template <typename F> F as(void *p) { return reinterpret_cast<F>(p); }

object *minmax_attr(object *x) { return object_attr_get(x, param_wrap_syms().minmax); }

template <typename F> F pointer_prop(object *attr, symbol *prop) {
    if (!attr || !object_attr_get(attr, prop))
        return nullptr;
    return as<F>(object_attr_getobj(attr, prop));
}

// The items 0 .. count - 1; false (nothing allocated) for a count an Enum
// cannot hold.
qerr count_items(qlong count, qlong *argc, atom **argv) {
    if (count < 1 || count > kParamEnumMaxItems)
        return QERR_GENERIC;
    *argc = 0;
    *argv = nullptr;
    char alloc = 0;
    if (atom_alloc_array(count, argc, argv, &alloc) != QERR_NONE)
        return QERR_OUTOFMEM;
    for (qlong i = 0; i < count; i++)
        atom_setlong(*argv + i, i);
    return QERR_NONE;
}

// How many items 0 .. last are; 0 for a last value that names none.
qlong items_up_to(double last) {
    // The limit is tested before the cast, so a huge value cannot overflow it. 15.0 gives 16; a
    // negative value or NaN gives 0; positive infinity or anything from the limit up gives the
    // limit plus one, which count_items refuses.
    if (!std::isfinite(last) || last < 0 || last >= double(kParamEnumMaxItems))
        return last >= double(kParamEnumMaxItems) ? kParamEnumMaxItems + 1 : 0;
    return static_cast<qlong>(last) + 1;
}

// The mark is kept with the object, not in a static, so offers on different objects do not disturb
// each other. An object never marked counts as not offering.
bool offering(object *x) {
    qlong v = 0;
    return object_obex_lookuplong(x, param_wrap_syms().minmax_setting, &v) == QERR_NONE && v;
}

void set_offering(object *x, bool on) {
    object_obex_storelong(x, param_wrap_syms().minmax_setting, on ? 1 : 0);
}

// The (name, earlier setter) pair of an override; false when incomplete.
bool override_pair(object *x, symbol *prop, symbol **name, method *setter) {
    object *attr = minmax_attr(x);
    if (!attr || !object_attr_get(attr, prop))
        return false;
    atom pair[2];
    qlong argc = 2;
    atom *argv = pair;
    const bool read = object_attr_getvalueof(attr, prop, &argc, &argv) == QERR_NONE && argc >= 2;
    // Name and setter are taken out before the array is freed, since argv may no longer be the
    // local pair.
    if (read) {
        *name = atom_getsym(argv);
        *setter = reinterpret_cast<method>(atom_getobj(argv + 1));
    }
    if (argv != pair)
        sysmem_freeptr(argv);
    // Unlike read_pair in the owner-range code, this also insists on the setter, because the
    // callers go on to call it.
    return read && *name && (*name)->name[0] && *setter;
}

// The earlier setter, through the attribute's set filter when it has one.
qerr call_earlier(object *x, object *attr, method setter, qlong argc, atom *argv) {
    // Calling the setter directly would bypass the attribute's filter, so a filtered attribute
    // goes through the wrapper instead.
    auto a = reinterpret_cast<qorattr *>(attr);
    if (a && a->a_setfilter)
        return attr_filterset_wrap_method(x, attr, argc, argv, setter);
    return reinterpret_cast<attr_setter>(reinterpret_cast<void (*)()>(setter))(x, attr, argc, argv);
}

// The owner's attribute changes first, through its earlier setter, and then the parameter gets the
// same atoms under the given code. The result returned is the earlier setter's; an empty call is
// not passed on to the parameter.
qerr override_bound(object *x, object *attr, qlong argc, atom *argv, symbol *prop, qlong code) {
    symbol *name = nullptr;
    method setter = nullptr;
    if (!x || !override_pair(x, prop, &name, &setter))
        return QERR_GENERIC;
    const qerr result = call_earlier(x, attr, setter, argc, argv);
    if (argc > 0 && argv)
        object_parameter_setinfo(x, code, argc, argv);
    return result;
}

} // namespace

extern "C" {

qerr object_parameter_range_from_minmax(object *x, qlong type, qlong *argc, atom **argv) {
    if (!x || !argc || !argv)
        return QERR_BADARG;
    const ParamWrapSymbols &k = param_wrap_syms();
    atom two[2];
    qlong n = 2;
    atom *got = two;
    // The two local atoms serve as the buffer. If the read answers with an array of its own, its
    // values are copied out and it is freed before anything else can return.
    const bool read = object_attr_getvalueof(x, k.minmax, &n, &got) == QERR_NONE && n >= 2 && got;
    if (got && got != two) {
        if (read) {
            two[0] = got[0];
            two[1] = got[1];
        }
        sysmem_freeptr(got);
    }
    if (!read)
        return QERR_GENERIC;
    char alloc = 0;
    switch (type) {
    case 2: { // Enum
        // The class's own item list takes precedence over counting, and is asked for with index
        // -1.
        auto getter = pointer_prop<parameter_enum_getter>(minmax_attr(x), k.enumgetter);
        if (getter)
            return getter(x, argc, argv, -1);
        // Only the maximum counts here: an owner range up to 3 gives the four items 0, 1, 2 and 3.
        const qlong count = items_up_to(atom_getfloat(two + 1));
        // This only posts the message. The refusal itself comes from count_items, which fails for
        // the same count without allocating.
        if (count > kParamEnumMaxItems)
            object_error(x, "a range of more than %lld items cannot be a parameter's items",
                         static_cast<long long>(kParamEnumMaxItems));
        return count_items(count, argc, argv);
    }
    case 1: // Int
        if (atom_alloc_array(2, argc, argv, &alloc) != QERR_NONE)
            return QERR_OUTOFMEM;
        atom_setlong(*argv, atom_getlong(two));
        atom_setlong(*argv + 1, atom_getlong(two + 1));
        return QERR_NONE;
    case 0: // Float
        if (atom_alloc_array(2, argc, argv, &alloc) != QERR_NONE)
            return QERR_OUTOFMEM;
        atom_setfloat(*argv, atom_getfloat(two));
        atom_setfloat(*argv + 1, atom_getfloat(two + 1));
        return QERR_NONE;
    default:
        return QERR_GENERIC;
    }
}

// Offers a parameter's range to its owner. If the owner takes it, the outputs stay the caller's
// own atoms. If it does not, its own range comes back: through out_argc and out_argv for an Enum,
// through min and max for the other types.
qerr object_parameter_minmax_set_fromrange(object *x, qlong type, atom *min, atom *max, qlong argc,
                                           atom *argv, qlong *out_argc, atom **out_argv) {
    if (!x || !out_argc || !out_argv)
        return QERR_BADARG;
    *out_argc = argc;
    *out_argv = argv;
    object *attr = minmax_attr(x);
    // An owner without a minmax attribute has no say, and the parameter's range stands as given.
    if (!attr)
        return QERR_NONE;
    // A second offer for the same object while the first is still running is answered with no
    // atoms, which stops owner and parameter from setting each other without end.
    if (offering(x)) {
        *out_argc = 0;
        *out_argv = nullptr;
        return QERR_NONE;
    }
    const ParamWrapSymbols &k = param_wrap_syms();
    if (!object_attr_getlong(attr, k.readonly)) {
        // Every return below this point has to clear the mark again; left set, it would make all
        // later offers look like nested ones.
        set_offering(x, true);
        atom range[2];
        if (type == 2) {
            // The item setter gets the first chance, since it can take the items themselves.
            // Failing that, only their count is offered as a range: four items become 0 to 3.
            auto setter = pointer_prop<parameter_enum_setter>(attr, k.enumsetter);
            if (setter && argc > 0 && argv && setter(x, argc, argv) == QERR_NONE) {
                set_offering(x, false);
                return QERR_NONE;
            }
            atom_setfloat(range, 0.0);
            atom_setfloat(range + 1, static_cast<double>(argc - 1));
        } else {
            atom_setfloat(range, min ? atom_getfloat(min) : 0.0);
            atom_setfloat(range + 1, max ? atom_getfloat(max) : 0.0);
        }
        if (object_attr_setvalueof(x, k.minmax, 2, range) == QERR_NONE) {
            set_offering(x, false);
            return QERR_NONE;
        }
    }
    // Reached when the owner's range is read-only or the owner refused the offer. If its own range
    // cannot be read either, the outputs still hold what the caller passed in.
    qlong n = 0;
    atom *own = nullptr;
    if (object_parameter_range_from_minmax(x, type, &n, &own) == QERR_NONE && own) {
        // For an Enum the new array passes to the caller, who then has to free it; own is cleared
        // so that the free below does not release it too.
        if (type == 2) {
            *out_argc = n;
            *out_argv = own;
            own = nullptr;
        } else if (n >= 2) {
            if (min)
                *min = own[0];
            if (max)
                *max = own[1];
        }
    }
    if (own)
        sysmem_freeptr(own);
    set_offering(x, false);
    return QERR_NONE;
}

qerr object_parameter_override_minimum_set(object *x, object *attr, qlong argc, atom *argv) {
    return override_bound(x, attr, argc, argv, param_wrap_syms().override_minimum, kInfoMinimum);
}

qerr object_parameter_override_maximum_set(object *x, object *attr, qlong argc, atom *argv) {
    return override_bound(x, attr, argc, argv, param_wrap_syms().override_maximum, kInfoMaximum);
}

qerr object_parameter_override_size_set(object *x, object *attr, qlong argc, atom *argv) {
    const ParamWrapSymbols &k = param_wrap_syms();
    symbol *name = nullptr;
    method setter = nullptr;
    if (!x || !override_pair(x, k.override_size, &name, &setter))
        return QERR_GENERIC;
    // A call without a value is treated as a size of 1.
    const double size = argc > 0 && argv ? atom_getfloat(argv) : 1.0;
    param_object *record = param_object_from_owner(x);
    // The parameter's item list is rebuilt only when a size was really given.
    const bool items = record && record->type == 2 && argc > 0 && argv;
    auto getter = pointer_prop<parameter_enum_getter>(minmax_attr(x), k.enumgetter);
    // Items made from the size alone: refused before anything changes
    // when the parameter cannot hold them.
    if (items && !getter && items_up_to(size - 1.0) > kParamEnumMaxItems) {
        object_error(x, "a size above %lld cannot be a parameter's items",
                     static_cast<long long>(kParamEnumMaxItems));
        return QERR_GENERIC;
    }
    atom value;
    atom_setfloat(&value, size);
    // The earlier setter receives exactly one float atom, whatever atoms came in.
    const qerr result = call_earlier(x, attr, setter, 1, &value);
    if (!record)
        return result;
    // For the other types a size is just a range from 0: a size of 16 sets 0 to 15.
    if (record->type != 2) {
        atom range[2];
        atom_setfloat(range, 0.0);
        atom_setfloat(range + 1, size - 1.0);
        object_parameter_setinfo(x, kInfoRange, 2, range);
        return result;
    }
    if (!items)
        return result;
    qlong n = 0;
    atom *list = nullptr;
    // The class's item list is preferred. If it is missing, fails or comes back null, any partial
    // list is freed and plain numbers are counted instead.
    if (!getter || getter(x, &n, &list, -1) != QERR_NONE || !list) {
        if (list)
            sysmem_freeptr(list);
        n = 0;
        list = nullptr;
        // A size of 0 names no items: items_up_to(-1) is 0, which count_items refuses.
        if (count_items(items_up_to(size - 1.0), &n, &list) != QERR_NONE) {
            object_error(x, "a size of %g cannot be a parameter's items", size);
            return QERR_GENERIC;
        }
    }
    // The list, from either source, still belongs to this function after the call and is freed
    // here.
    object_parameter_setinfo(x, kInfoRange, n, list);
    sysmem_freeptr(list);
    return result;
}

} // extern "C"
