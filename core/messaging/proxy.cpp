/*
** core/messaging/proxy.cpp
** Proxies: extra inlets whose messages reach the owner's own methods while
** the owner can ask, per thread, through which inlet they came. The
** number is also written into the owner's number field for the length of
** each call, and restored after, so nested calls see their own numbers.
*/
#include "core/messaging/dispatch.h"
#include "core/messaging/inout_internal.h"
#include "core/objects/object_internal.h"
#include "qor/message.h"
#include "qor/object.h"

#include <mutex>

// Each proxy stands in for its owner at one inlet: the inlet delivers to the proxy, whose message
// methods call the owner inside a ProxyCall. make fills the record, the public constructors then
// attach an inlet, and proxy_delete takes both away. The owner is a bare pointer with no count
// taken, so it must outlive the proxy.
struct proxy {
    object p_ob;
    qlong *p_field;
    object *p_owner;
    qlong p_inletnum;
    method p_int;
    method p_bang;
    method p_float;
    method p_list;
    symbol *p_anythingmap;
    inlet *p_inlet;
};
static_assert(sizeof(proxy) == 104);

namespace {

using BangFn = void *(*)(object *);
using IntFn = void *(*)(object *, qlong);
using FloatFn = void *(*)(object *, double);
using GimmeFn = void *(*)(object *, symbol *, qlong, atom *);

// The innermost proxy call running on this thread. The number is kept apart from the proxy because
// proxy_enteroutlet_formaster zeroes it while the proxy stays active.
__thread proxy *t_active __attribute__((tls_model("initial-exec"))) = nullptr;
__thread qlong t_inletnum __attribute__((tls_model("initial-exec"))) = 0;

qorclass *g_class = nullptr;
std::once_flag g_once;

// typedmess gets a 16-bit count here, so this clamps where a plain cast would wrap: 40000 becomes
// 32767 and -3 becomes 0.
int16_t short_count(qlong argc) {
    return argc < 0 ? 0 : argc > INT16_MAX ? INT16_MAX : static_cast<int16_t>(argc);
}

// Steps 1-2 and 4-5 around every call into the owner.
class ProxyCall {
public:
    // The outer proxy and number are saved on the stack, so calls nest to any depth. If inlet 2
    // triggers inlet 1 of the same owner, the inner call saves 2 from the field, writes 1, and
    // puts 2 back when it ends.
    explicit ProxyCall(proxy *x) : self(x), outer(t_active), outernum(t_inletnum) {
        if (x->p_field) {
            field = *x->p_field;
            *x->p_field = x->p_inletnum;
        }
        t_active = x;
        t_inletnum = x->p_inletnum;
    }
    // Runs on every way out of the call, and still reads the proxy, which must therefore live
    // until the owner's method returns.
    ~ProxyCall() {
        t_active = outer;
        t_inletnum = outernum;
        if (self->p_field)
            *self->p_field = field;
    }
    ProxyCall(const ProxyCall &) = delete;
    ProxyCall &operator=(const ProxyCall &) = delete;

private:
    proxy *self;
    proxy *outer;
    qlong outernum;
    qlong field = 0;
};

// Names the owner's class, since the user sees the owner and not the proxy.
void not_understood(proxy *x, symbol *s) {
    error("%s doesn't understand \"%s\"", object_classname(x->p_owner)->name, s->name);
}

void *proxy_bang(proxy *x) {
    ProxyCall call(x);
    if (x->p_bang)
        qor::as_fn<BangFn>(x->p_bang)(x->p_owner);
    else
        not_understood(x, qor::inout_syms().bang);
    return nullptr;
}

void *proxy_int(proxy *x, qlong v) {
    ProxyCall call(x);
    if (x->p_int)
        qor::as_fn<IntFn>(x->p_int)(x->p_owner, v);
    else
        not_understood(x, qor::inout_syms().int_);
    return nullptr;
}

void *proxy_float(proxy *x, double v) {
    ProxyCall call(x);
    if (x->p_float)
        qor::as_fn<FloatFn>(x->p_float)(x->p_owner, v);
    else
        not_understood(x, qor::inout_syms().float_);
    return nullptr;
}

// Without a list method cached from the owner, the message goes through typedmess under its own
// selector.
void *proxy_list(proxy *x, symbol *s, qlong argc, atom *argv) {
    ProxyCall call(x);
    if (x->p_list)
        qor::as_fn<GimmeFn>(x->p_list)(x->p_owner, s, argc, argv);
    else
        typedmess(x->p_owner, s, short_count(argc), argv);
    return nullptr;
}

void *proxy_anything(proxy *x, symbol *s, qlong argc, atom *argv) {
    ProxyCall call(x);
    // With a map set, the owner's method of that name receives every such message, with the
    // original selector as its first argument.
    if (x->p_anythingmap)
        object_method(x->p_owner, x->p_anythingmap, s, reinterpret_cast<void *>(argc), argv);
    else
        typedmess(x->p_owner, s, short_count(argc), argv);
    return nullptr;
}

void *proxy_anythingmap(proxy *x, symbol *s) {
    x->p_anythingmap = s;
    return nullptr;
}

// Returns 0 when the owner can take the type and 1 when it cannot. Int, float and list also pass
// if the owner has either number method: float to an owner with only int gives 0, while bang to
// the same owner gives 1.
qlong proxy_checkin(proxy *x, symbol *type) {
    const qor::InoutSymbols &s = qor::inout_syms();
    object *owner = x->p_owner;
    if (zgetfn(owner, type) || zgetfn(owner, s.anything))
        return 0;
    if (type != s.list && type != s.float_ && type != s.int_)
        return 1;
    if (zgetfn(owner, s.int_))
        return 0;
    return zgetfn(owner, s.float_) ? 0 : 1;
}

// Nothing to release here: the inlet is deleted by proxy_delete before the object is freed.
void proxy_free(proxy *) {}

void make_class() {
    using qor::as_method;
    qorclass *c =
        class_new("proxy", nullptr, as_method(proxy_free), sizeof(proxy), nullptr, ATOM_NONE);
    if (!c)
        return;
    class_addmethod(c, as_method(proxy_bang), "bang", 0);
    class_addmethod(c, as_method(proxy_int), "int", ATOM_LONG, 0);
    class_addmethod(c, as_method(proxy_float), "float", ATOM_FLOAT, 0);
    class_addmethod(c, as_method(proxy_list), "list", ATOM_GIMME, 0);
    class_addmethod(c, as_method(proxy_anything), "anything", ATOM_GIMME, 0);
    class_addmethod(c, as_method(proxy_anythingmap), "anythingmap", ATOM_CANT, 0);
    class_addmethod(c, as_method(proxy_checkin), "checkin", ATOM_CANT, 0);
    class_register(qor::inout_syms().nobox, c);
    g_class = c;
}

method owner_method(object *owner, symbol *s) { return zgetfn(owner, s); }

proxy *make(void *owner, qlong inletnum, qlong *numberfield) {
    proxy_initclass();
    if (!g_class || !qor::object_isvalid(owner))
        return nullptr;
    auto *x = static_cast<proxy *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    const qor::InoutSymbols &s = qor::inout_syms();
    auto *o = static_cast<object *>(owner);
    x->p_field = numberfield;
    x->p_owner = o;
    x->p_inletnum = inletnum;
    // Looked up once, so a method the owner gains later is not seen by this proxy; a null entry
    // makes the matching handler take its fallback.
    x->p_int = owner_method(o, s.int_);
    x->p_bang = owner_method(o, s.bang);
    x->p_float = owner_method(o, s.float_);
    x->p_list = owner_method(o, s.list);
    x->p_anythingmap = nullptr;
    x->p_inlet = nullptr;
    // The flag sits on the class, so it covers every instance of the owner's class.
    if (qorclass *c = qor::object_class_of(o))
        c->c_flags |= qor::CLASS_FLAG_PROXY_OWNER;
    return x;
}

} // namespace

extern "C" {

// The class is made once only. If class_new failed, g_class stays null and every constructor
// returns null.
void proxy_initclass(void) { std::call_once(g_once, make_class); }

proxy *proxy_new(void *owner, qlong inletnum, qlong *numberfield) {
    proxy *x = make(owner, inletnum, numberfield);
    if (x)
        x->p_inlet = c_inlet_new(owner, x, nullptr, nullptr);
    return x;
}

proxy *proxy_append(void *owner, qlong inletnum, qlong *numberfield) {
    proxy *x = make(owner, inletnum, numberfield);
    if (x)
        x->p_inlet = inlet_append(owner, x, nullptr, nullptr);
    return x;
}

proxy *proxy_insert(void *owner, qlong inletnum, qlong *numberfield, proxy *previous) {
    proxy *x = make(owner, inletnum, numberfield);
    if (x)
        x->p_inlet =
            inlet_insert_after(owner, x, nullptr, nullptr, previous ? previous->p_inlet : nullptr);
    return x;
}

// Takes over an existing inlet instead of making one. With a null inlet the proxy is returned
// unattached.
proxy *proxy_new_forinlet(void *owner, qlong inletnum, qlong *numberfield, inlet *in) {
    proxy *x = make(owner, inletnum, numberfield);
    if (x && in) {
        x->p_inlet = in;
        inlet_to(in, x);
    }
    return x;
}

inlet *proxy_setinletptr(proxy *x, inlet *in) {
    if (!x)
        return nullptr;
    inlet *old = x->p_inlet;
    // The old inlet goes back to the owner before the new one is pointed at the proxy, so passing
    // the same inlet again still leaves it on the proxy.
    if (old)
        inlet_to(old, x->p_owner);
    if (in)
        inlet_to(in, x);
    x->p_inlet = in;
    return old;
}

inlet *proxy_getinletptr(proxy *x) { return x ? x->p_inlet : nullptr; }

void proxy_delete(proxy *x) {
    if (!x)
        return;
    // This also deletes an inlet that was taken over; proxy_setinletptr with null detaches it
    // first if it must survive.
    if (x->p_inlet)
        inlet_delete(x->p_inlet);
    x->p_inlet = nullptr;
    freeobject(x);
}

qlong proxy_getinlet(object *owner) {
    proxy *p = t_active;
    if (!p || !qor::object_isvalid(owner))
        return 0;
    qorclass *c = qor::object_class_of(owner);
    if (!c || c->c_headerkind != 0)
        return 0;
    // The active proxy may serve another object further up the call chain, so its number counts
    // only if one of this owner's inlets leads to it. Otherwise the answer is 0, the same as for
    // the owner's own inlet.
    for (inlet *i = reinterpret_cast<inlet *>(owner->o_inlet); i; i = i->i_next)
        if (i->i_destination == &p->p_ob)
            return t_inletnum;
    return 0;
}

// Hides the number while the owner sends, and returns it for the matching exit call. From inlet 2
// it returns 2, proxy_getinlet then gives 0, and the exit puts 2 back.
qlong proxy_enteroutlet_formaster(object *owner) {
    qlong n = proxy_getinlet(owner);
    if (n)
        t_inletnum = 0;
    return n;
}

// A saved 0 means nothing was hidden. The owner check keeps the number from being written into
// another object's proxy call.
void proxy_exitoutlet_formaster(object *owner, qlong saved) {
    if (saved && t_active && t_active->p_owner == owner)
        t_inletnum = saved;
}

} // extern "C"
