/*
** core/messaging/dispatch_words.cpp
** The word-argument path: a selector and up to eight word-size C
** arguments, the fast path between C code. A receiver without a method
** for the selector answers 0 without a word.
*/
#include "core/messaging/dispatch.h"
#include "qor/message.h"
#include "qor/object.h"

#include <cstdarg>

namespace qor {
namespace {

using WordMethod = void *(*)(void *, void *, void *, void *, void *, void *, void *, void *,
                             void *);
using AttrMethod = void *(*)(void *, void *, void *, void *, void *, void *, void *, void *, void *,
                             void *);

void *call_words(method f, void *x, void *const w[8]) {
    return function_cast<WordMethod>(f)(x, w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
}

// An object of a class: its entry, an attribute method, its decorator's
// object, or the default "getvalueof".
void *class_dispatch(object *x, symbol *s, void *const w[8]) {
    for (;;) {
        messlist *m = object_mess(x, s);
        if (m && m->m_fun)
            return call_words(m->m_fun, x, w);
        void *attr = nullptr;
        qlong isget = 0;
        if (method f = object_attr_method(x, s, &attr, &isget)) {
            void *r = function_cast<AttrMethod>(f)(x, attr, w[0], w[1], w[2], w[3], w[4], w[5],
                                                   w[6], w[7]);
            if (!isget)
                object_notify(x, g_sym.attr_modified, attr);
            return r;
        }
        messlist *decorator = object_mess(x, g_sym.decorator);
        if (decorator && decorator->m_fun) {
            auto target = static_cast<object *>(decorator->m_fun(x, s));
            // A decorator that answers its own object would send forever.
            if (!target || target == x)
                return nullptr;
            x = target;
            if (receiver_kind(x) != Receiver::Class)
                return object_method_imp(x, s, w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
            continue;
        }
        if (s == g_sym.getvalueof && w[0] && w[1]) {
            qerr err = object_getvalueof_default(x, static_cast<qlong *>(w[0]),
                                                 static_cast<atom **>(w[1]));
            return reinterpret_cast<void *>(err);
        }
        return nullptr;
    }
}

// An object whose first word points at a plain list.
void *oldstyle_dispatch(object *x, symbol *s, void *const w[8]) {
    if (s == g_sym.free) {
        freeobject(x);
        return nullptr;
    }
    method f = zgetfn(x, s);
    return f ? call_words(f, x, w) : nullptr;
}

} // namespace
} // namespace qor

using namespace qor;

namespace qor {

__attribute__((no_sanitize("address"))) void read_eight_words(va_list ap, void *words[8]) {
    for (int i = 0; i < 8; i++)
        words[i] = va_arg(ap, void *);
}

} // namespace qor

extern "C" {

void *object_method_imp(void *x, symbol *s, void *p1, void *p2, void *p3, void *p4, void *p5,
                        void *p6, void *p7, void *p8) {
    if (!s) {
        dispatch_post(POST_KIND_WARNING, nullptr, "trying to call NULL method");
        return nullptr;
    }
    void *const w[8] = {p1, p2, p3, p4, p5, p6, p7, p8};
    switch (receiver_kind(x)) {
    case Receiver::Class:
        return class_dispatch(static_cast<object *>(x), s, w);
    case Receiver::Wug:
        if (obex_wug_init())
            return wug_object_method()(x, s, p1, p2, p3, p4, p5, p6, p7, p8);
        return oldstyle_dispatch(static_cast<object *>(x), s, w);
    case Receiver::OldStyle:
        return oldstyle_dispatch(static_cast<object *>(x), s, w);
    case Receiver::Invalid:
        break;
    }
    dispatch_post(POST_KIND_WARNING, nullptr, "method %s called on invalid object", s->name);
    return nullptr;
}

// Callers pass as many words as their method takes, and the receiving
// method reads only those.
void *object_method(void *x, symbol *s, ...) {
    void *w[8];
    va_list ap;
    va_start(ap, s);
    qor::read_eight_words(ap, w);
    va_end(ap);
    return object_method_imp(x, s, w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
}

} // extern "C"
