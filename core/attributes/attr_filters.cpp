/*
** core/attributes/attr_filters.cpp
** Filters between an attribute and its value: the clip filter (scale,
** lower and upper bound), the function filter, and the wrappers that run
** a getter or setter through the attribute's filters.
*/
#include "core/attributes/attr_internal.h"
#include "qor/atom.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/subclass.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace qor {
namespace {

// Values that set filters see at once; more are cut.
constexpr qlong kSetFilterAtoms = 256;

// Filled in by the two initclass functions below and used by the matching constructors to
// allocate, so attr_init has to run before a filter is made.
qorclass *clip_class = nullptr;
qorclass *proc_class = nullptr;

void *word(qlong n) { return reinterpret_cast<void *>(static_cast<intptr_t>(n)); }

// Truncation toward zero, kept inside the 64-bit range; NaN gives 0.
qlong to_integer(double x) {
    if (std::isnan(x))
        return 0;
    // As a double this constant rounds up to 2 to the 63rd, which no longer fits, hence the test
    // for equal as well. Casting a value outside the range would be undefined, so 1e19 gives
    // INT64_MAX here, while -2.7 passes both tests and becomes -2.
    if (x >= 9223372036854775807.0)
        return INT64_MAX;
    if (x <= -9223372036854775808.0)
        return INT64_MIN;
    return static_cast<qlong>(x);
}

// The attribute reaches the field by its byte offset, so the type symbol has to agree with the
// field's width in the struct.
void add_field(qorclass *c, symbol *name, symbol *type, size_t offset) {
    class_addattr(c, attr_offset_new(name, type, 0, nullptr, nullptr, qlong(offset)));
}

} // namespace

void attr_filter_clip_initclass() {
    const AttrSymbols &s = attr_syms();
    qorclass *c = class_new("attr_filter_clip", as_method(attr_filter_clip_new), nullptr,
                            sizeof(AttrFilterClip), nullptr, 0);
    if (!c)
        return;
    class_addmethod(c, as_method(attr_filter_clip_filter), "filter", ATOM_CANT, 0);
    class_addmethod(c, as_method(object_clone_generic), "object_clone", ATOM_CANT, 0);
    // make_clip sets a new filter through these attributes, so a field without one could not be
    // configured from there. The offset attribute class must exist by now.
    add_field(c, s.type, s.t_symbol, offsetof(AttrFilterClip, type));
    add_field(c, s.scale, s.t_float64, offsetof(AttrFilterClip, scale));
    add_field(c, s.min, s.t_float64, offsetof(AttrFilterClip, min));
    add_field(c, s.zod, s.t_float64, offsetof(AttrFilterClip, zod));
    add_field(c, s.usescale, s.t_char, offsetof(AttrFilterClip, usescale));
    add_field(c, s.usemin, s.t_char, offsetof(AttrFilterClip, usemin));
    add_field(c, s.usemax, s.t_char, offsetof(AttrFilterClip, usemax));
    class_register(s.nobox, c);
    clip_class = c;
}

void attr_filter_proc_initclass() {
    qorclass *c = class_new("attr_filter_proc", as_method(attr_filter_proc_new), nullptr,
                            sizeof(AttrFilterProc), nullptr, ATOM_CANT, 0);
    if (!c)
        return;
    class_addmethod(c, as_method(attr_filter_proc_filter), "filter", ATOM_CANT, 0);
    class_addmethod(c, as_method(attr_filter_proc_setproc), "setproc", ATOM_CANT, 0);
    class_addmethod(c, as_method(attr_filter_proc_getproc), "getproc", ATOM_CANT, 0);
    class_addmethod(c, as_method(object_clone_generic), "object_clone", ATOM_CANT, 0);
    class_register(attr_syms().nobox, c);
    proc_class = c;
}

} // namespace qor

using namespace qor;

extern "C" {

// A filter left at its defaults handles float64 values and keeps them between 0 and 1, without
// scaling: 2.5 becomes 1.
object *attr_filter_clip_new(void) {
    auto f = static_cast<AttrFilterClip *>(object_alloc(clip_class));
    if (!f)
        return nullptr;
    f->type = attr_syms().t_float64;
    f->scale = 1.0;
    f->min = 0.0;
    f->zod = 1.0;
    f->usescale = 0;
    f->usemin = 1;
    f->usemax = 1;
    return &f->ob;
}

qerr attr_filter_clip_filter(object *filter, qlong argc, atom *argv, void *, object *) {
    auto f = reinterpret_cast<AttrFilterClip *>(filter);
    if (!f)
        return QERR_BADARG;
    const ValueKind kind = value_kind(f->type, false);
    const bool integer = kind == ValueKind::u8 || kind == ValueKind::i32 || kind == ValueKind::i64;
    const bool real = kind == ValueKind::f32 || kind == ValueKind::f64;
    // For types other than the five number kinds the values stay untouched and the answer is still
    // QERR_NONE, so a clip filter on a symbol attribute has no effect.
    if ((!integer && !real) || !argv)
        return QERR_NONE;
    for (qlong i = 0; i < argc; i++) {
        // The order is scale, lower bound, upper bound. If the bounds cross, the upper one wins:
        // with min 5 and max 2 a value of 3 goes to 5 and then to 2. NaN fails both comparisons
        // and passes through.
        double x = atom_getfloat(&argv[i]);
        if (f->usescale)
            x *= f->scale;
        if (f->usemin && x < f->min)
            x = f->min;
        if (f->usemax && x > f->zod)
            x = f->zod;
        // Integers are made last, so that scaling keeps its fraction until the end: 5 at scale 0.5
        // is 2.5 and is written as 2. NaN is written as 0 for integer types.
        if (integer)
            atom_setlong(&argv[i], to_integer(x));
        else
            atom_setfloat(&argv[i], x);
    }
    return QERR_NONE;
}

object *attr_filter_proc_new(method fn) {
    auto f = static_cast<AttrFilterProc *>(object_alloc(proc_class));
    if (!f)
        return nullptr;
    f->fn = fn;
    return &f->ob;
}

// The function changes argv in place, and its result becomes the filter's. With the target, the
// attribute or the function missing nothing is called and the values stay as they were.
qerr attr_filter_proc_filter(object *filter, qlong argc, atom *argv, void *target, object *attr) {
    auto f = reinterpret_cast<AttrFilterProc *>(filter);
    if (!f || !target || !attr || !f->fn)
        return QERR_BADARG;
    auto fn = reinterpret_cast<attr_filter_function>(reinterpret_cast<void (*)()>(f->fn));
    return fn(target, attr, argc, argv);
}

void attr_filter_proc_setproc(object *filter, method fn) {
    if (auto f = reinterpret_cast<AttrFilterProc *>(filter))
        f->fn = fn;
}

method attr_filter_proc_getproc(object *filter) {
    auto f = reinterpret_cast<AttrFilterProc *>(filter);
    return f ? f->fn : nullptr;
}

// Has the signature of a getter, which is why msg_getmethod can hand it out in place of a_get. A
// null attribute passes a null getter on, and the call below refuses that with QERR_BADARG.
qerr attr_filterget_wrap(void *target, object *attr, qlong *argc, atom **argv) {
    auto a = reinterpret_cast<qorattr *>(attr);
    return attr_filterget_wrap_method(target, attr, argc, argv, a ? a->a_get : nullptr);
}

qerr attr_filterset_wrap(void *target, object *attr, qlong argc, atom *argv) {
    auto a = reinterpret_cast<qorattr *>(attr);
    return attr_filterset_wrap_method(target, attr, argc, argv, a ? a->a_set : nullptr);
}

// Takes the getter as an argument, so a function other than the header's a_get can be run through
// the same filter.
qerr attr_filterget_wrap_method(void *target, object *attr, qlong *argc, atom **argv,
                                method getter) {
    auto a = reinterpret_cast<qorattr *>(attr);
    if (!a || !a->a_getfilter || !getter || !argc || !argv)
        return QERR_BADARG;
    qerr result = as_getter(getter)(target, attr, argc, argv);
    // The filter works directly on the array the getter delivered, so the caller sees the filtered
    // values there. The filter's own answer is dropped; the getter's result is returned.
    object_method(a->a_getfilter, attr_syms().filter, word(*argc), *argv, target, attr);
    return result;
}

qerr attr_filterset_wrap_method(void *target, object *attr, qlong argc, atom *argv, method setter) {
    auto a = reinterpret_cast<qorattr *>(attr);
    if (!a || !a->a_setfilter || !setter)
        return QERR_BADARG;
    // The filter writes into this local copy, which keeps the caller's atoms unchanged. The setter
    // therefore receives a pointer that is valid only during its call.
    atom filtered[kSetFilterAtoms];
    // Keeps the copy inside the buffer: 300 values become 256, and a negative count or a null argv
    // becomes 0. Even with 0 values the filter and the setter still run.
    qlong n = argv ? std::clamp<qlong>(argc, 0, kSetFilterAtoms) : 0;
    if (n > 0)
        atom_copy(n, argv, filtered);
    // Must come before the setter, which stores what the filter left in the copy. The filter's
    // answer is not looked at, so it can change values but cannot stop the set.
    object_method(a->a_setfilter, attr_syms().filter, word(n), filtered, target, attr);
    return as_setter(setter)(target, attr, n, filtered);
}

} // extern "C"
