/*
** parameters/objects/param_wrapping.cpp
** Messages that pass through an object's parameter: a class registers a
** message with a default function in front of its own, so that while the
** object's parameter mode is on the value goes through pre and post steps
** and into "valueof"; with the mode off only the class's own method runs.
** The class's functions ride on the message's method object, so that the
** default functions find them by the message's name.
*/
#include "parameters/objects/param_wrapping.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/hashtab.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstdarg>

namespace {

// Caps the argument types read from the variable arguments. The class_addmethod call below passes
// exactly this many slots by hand, so a change here needs the same change there.
constexpr int kMaxTypes = 7;

// Atoms that the default post step of "anything" builds on the stack.
constexpr qlong kLocalAtoms = 64;

using int_fn = qlong (*)(object *, qlong);
using float_fn = double (*)(object *, double);
using bang_fn = void (*)(object *);
using anything_fn = void (*)(object *, symbol *, qlong, atom *);

// The address passes unchanged through a plain function pointer type. Nothing checks F against the
// function behind it, so the caller has to name the signature that function was really written
// with.
template <typename F> F as(method m) { return reinterpret_cast<F>(reinterpret_cast<void (*)()>(m)); }

template <typename F> method as_method(F *f) {
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

void *as_word(method m) { return reinterpret_cast<void *>(m); }

method from_word(void *p) { return reinterpret_cast<method>(p); }

// The function a method object carries under that name, or null.
method carried(object *mo, symbol *name) {
    // Asking for the attribute first keeps "carries no such function" apart from reading a value
    // that is not there; callers test the null result before every call.
    if (!object_attr_get(mo, name))
        return nullptr;
    return from_word(object_attr_getobj(mo, name));
}

// A null function adds no attribute at all, which carried() later reports as null. The pointer is
// stored as an object-typed value, and so has to be read back with object_attr_getobj.
void carry(object *mo, symbol *name, method m) {
    if (m)
        object_addattr_format(mo, name, param_wrap_syms().object, 0, "o", as_word(m));
}

bool enabled(object *x) { return object_attr_getlong(x, param_wrap_syms().parameter_enable) != 0; }

qerr set_valueof(object *x, qlong argc, atom *argv) {
    return object_attr_setvalueof(x, param_wrap_syms().valueof, argc, argv);
}

// "valueof" read back into one atom of our own; false when it gave none.
bool valueof_first(object *x, atom *value) {
    // The caller's atom is offered as the buffer, with room for one. The getter may fill it or
    // answer with a block of its own, and comparing argv with value afterwards tells which
    // happened.
    qlong argc = 1;
    atom *argv = value;
    const bool read = object_attr_getvalueof(x, param_wrap_syms().valueof, &argc, &argv) ==
                          QERR_NONE &&
                      argc > 0 && argv;
    if (argv != value) {
        // The first atom has to be copied out before the block is freed; any further atoms are
        // dropped.
        if (read)
            *value = argv[0];
        sysmem_freeptr(argv);
    }
    return read;
}

} // namespace

const ParamWrapSymbols &param_wrap_syms() {
    // Filled once, on the first call. gensym gives one symbol per text, so the code can compare
    // names by pointer, as name == k.bang does.
    static const ParamWrapSymbols k = [] {
        ParamWrapSymbols s{};
        s.methods = gensym("methods");
        s.anything = gensym("anything");
        s.bang = gensym("bang");
        s.int_ = gensym("int");
        s.float_ = gensym("float");
        s.list = gensym("list");
        s.real_method = gensym("real_method");
        s.pre_method = gensym("pre_method");
        s.post_method = gensym("post_method");
        s.parameter_enable = gensym("parameter_enable");
        s.valueof = gensym("valueof");
        s.hasminmax = gensym("##parameter_hasminmax##");
        s.minmax = gensym("##parameter_minmax##");
        s.minmax_setting = gensym("##parameter_minmax_setting##");
        s.prototype = gensym("##parameter_prototype##");
        s.override_minimum = gensym("override_minimum");
        s.override_maximum = gensym("override_maximum");
        s.override_size = gensym("override_size");
        s.override_watch = gensym("override_watch");
        s.getter = gensym("getter");
        s.setter = gensym("setter");
        s.enumgetter = gensym("enumgetter");
        s.enumsetter = gensym("enumsetter");
        s.readonly = gensym("readonly");
        s.invisible = gensym("invisible");
        s.parameter_type = gensym("parameter_type");
        s.parameter_mmin = gensym("parameter_mmin");
        s.parameter_mmax = gensym("parameter_mmax");
        s.parameter_range = gensym("parameter_range");
        s.parameter_enum = gensym("parameter_enum");
        s._parameter = gensym("_parameter");
        s.off = gensym("off");
        s.on = gensym("on");
        s.object = gensym("object");
        s.atom = gensym("atom");
        s.char_ = gensym("char");
        s.long_ = gensym("long");
        return s;
    }();
    return k;
}

extern "C" {

// The variable arguments have a fixed order: first the functions the flags announce, then the
// argument types, ended by ATOM_NONE. OVERRIDE announces one function, the one to register in
// place of the default; otherwise PRE and POST announce one each, pre before post. A flag set
// without its function would shift every later read.
qerr class_parameter_addmethod(qorclass *c, method m, const char *name, qlong flags, ...) {
    if (!c || !name)
        return QERR_BADARG;
    symbol *selector = gensym(name);
    method own = nullptr, real = nullptr, pre = nullptr, post = nullptr;
    va_list ap;
    va_start(ap, flags);
    // Tested first, so it wins over the other flags: m is registered directly, real, pre and post
    // stay null, and nothing is carried on the method object.
    if (flags & PARAMETER_METHOD_FLAG_DONOTWRAP) {
        own = m;
    } else if (flags & PARAMETER_METHOD_FLAG_OVERRIDE) {
        own = va_arg(ap, method);
        real = m;
    } else {
        own = class_parameter_get_override_method_for_name(selector);
        real = m;
        if (flags & PARAMETER_METHOD_FLAG_PRE)
            pre = va_arg(ap, method);
        if (flags & PARAMETER_METHOD_FLAG_POST)
            post = va_arg(ap, method);
    }
    int types[kMaxTypes + 1] = {};
    // Stops at ATOM_NONE or after seven types, whichever comes first. Slots not reached keep their
    // zero.
    for (int i = 0; i < kMaxTypes; i++) {
        const int t = va_arg(ap, int);
        if (t == ATOM_NONE)
            break;
        types[i] = t;
    }
    va_end(ap);

    // class_addmethod keeps the list as the class's flag 0x8 allows and
    // makes the message's method object in either case.
    const qerr made = class_addmethod(c, own, name, types[0], types[1], types[2], types[3],
                                      types[4], types[5], types[6], ATOM_NONE);
    if (made != QERR_NONE)
        return made;
    auto mo = reinterpret_cast<object *>(class_getmethod_object(c, selector));
    if (!mo)
        return QERR_NONE;
    const ParamWrapSymbols &k = param_wrap_syms();
    // These three names are the only link between registering and running: parameter_get_methods
    // reads the same ones back when the message arrives.
    carry(mo, k.real_method, real);
    carry(mo, k.pre_method, pre);
    carry(mo, k.post_method, post);
    return QERR_NONE;
}

// Bang, int and float have defaults of their own because their C signatures differ. Every other
// name, "list" included, gets the anything form, so the class's function for it is called with
// object, symbol, count and atoms.
method class_parameter_get_override_method_for_name(symbol *name) {
    const ParamWrapSymbols &k = param_wrap_syms();
    if (name == k.bang)
        return as_method(parameter_default_bang);
    if (name == k.int_)
        return as_method(parameter_default_int);
    if (name == k.float_)
        return as_method(parameter_default_float);
    return as_method(parameter_default_anything);
}

void parameter_get_methods(object *x, symbol *name, qlong enabled, method *real, method *pre,
                           method *post) {
    *real = *pre = *post = nullptr;
    qorclass *c = x ? object_class(x) : nullptr;
    auto methods = c ? static_cast<hashtab *>(class_extra_lookup(c, param_wrap_syms().methods))
                     : nullptr;
    if (!methods)
        return;
    object *mo = nullptr;
    // A message without an entry of its own, or with a null one, is looked up again as "anything".
    // If that fails too, the three results keep the null set at the top.
    if (hashtab_lookup(methods, name, reinterpret_cast<void **>(&mo)) != QERR_NONE || !mo)
        hashtab_lookup(methods, param_wrap_syms().anything, reinterpret_cast<void **>(&mo));
    if (!mo)
        return;
    const ParamWrapSymbols &k = param_wrap_syms();
    *real = carried(mo, k.real_method);
    // The real function is handed out whatever the mode, which is how the class's own method still
    // runs with parameter mode off.
    if (enabled) {
        *pre = carried(mo, k.pre_method);
        *post = carried(mo, k.post_method);
    }
}

// Asks with enabled 0, so pre and post stay null and a bang never touches "valueof", even while
// the mode is on.
void parameter_default_bang(object *x) {
    method real, pre, post;
    parameter_get_methods(x, param_wrap_syms().bang, 0, &real, &pre, &post);
    if (real)
        as<bang_fn>(real)(x);
}

// The mode is read once, so a real method that switches it does not change the steps of the
// message under way. For example, if pre turns 130 into 127, real gets 127, "valueof" is set to
// 127, and the caller gets what "valueof" then reads, or 127 if it gives nothing. What real
// returns is ignored.
qlong parameter_default_int(object *x, qlong n) {
    const bool on = enabled(x);
    method real, pre, post;
    parameter_get_methods(x, param_wrap_syms().int_, on, &real, &pre, &post);
    if (on && pre)
        n = as<int_fn>(pre)(x, n);
    if (real)
        as<int_fn>(real)(x, n);
    if (!on)
        return n;
    // A post function replaces the "valueof" step altogether; its result goes straight to the
    // caller.
    if (post)
        return as<int_fn>(post)(x, n);
    atom a;
    atom_setlong(&a, n);
    set_valueof(x, 1, &a);
    return valueof_first(x, &a) ? atom_getlong(&a) : n;
}

// Same order of steps as parameter_default_int, but pre, real and post are all called with a
// double, so functions written for the int message cannot be registered here.
double parameter_default_float(object *x, double f) {
    const bool on = enabled(x);
    method real, pre, post;
    parameter_get_methods(x, param_wrap_syms().float_, on, &real, &pre, &post);
    if (on && pre)
        f = as<float_fn>(pre)(x, f);
    if (real)
        as<float_fn>(real)(x, f);
    if (!on)
        return f;
    if (post)
        return as<float_fn>(post)(x, f);
    atom a;
    atom_setfloat(&a, f);
    set_valueof(x, 1, &a);
    return valueof_first(x, &a) ? atom_getfloat(&a) : f;
}

void parameter_default_anything(object *x, symbol *s, qlong argc, atom *argv) {
    const bool on = enabled(x);
    method real, pre, post;
    parameter_get_methods(x, s, on, &real, &pre, &post);
    // Pre returns nothing, and the symbol and count are passed by value, so it can alter the
    // message only by writing into the atoms of argv, which real and post then see.
    if (on && pre)
        as<anything_fn>(pre)(x, s, argc, argv);
    if (real)
        as<anything_fn>(real)(x, s, argc, argv);
    if (!on)
        return;
    if (post)
        as<anything_fn>(post)(x, s, argc, argv);
    else
        parameter_default_anything_post(x, s, argc, argv);
}

// A list sets "valueof" to its atoms alone; any other message puts its name in front. "list 3 4"
// gives the two atoms 3 4, while "set 3 4" gives three: set 3 4.
void parameter_default_anything_post(object *x, symbol *s, qlong argc, atom *argv) {
    if (!x)
        return;
    // A negative count, or a count without atoms, is taken as no arguments, so a message other
    // than list still sends its name.
    if (argc < 0 || (argc > 0 && !argv))
        argc = 0;
    if (s == param_wrap_syms().list) {
        set_valueof(x, argc, argv);
        return;
    }
    atom local[kLocalAtoms];
    // One atom more than argc, for the name. Up to 63 arguments fit the local array; a longer
    // message needs allocated memory, hence the null check.
    atom *all = atom_dynamic_start(local, kLocalAtoms, argc + 1);
    if (!all) {
        object_error(x, "out of memory setting its value");
        return;
    }
    atom_setsym(all, s);
    for (qlong i = 0; i < argc; i++)
        all[i + 1] = argv[i];
    set_valueof(x, argc + 1, all);
    // Given both pointers so that it can tell an allocated block from the local array and free
    // only the former.
    atom_dynamic_end(local, all);
}

} // extern "C"
