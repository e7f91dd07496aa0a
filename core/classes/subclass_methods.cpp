/*
** core/classes/subclass_methods.cpp
** Calling the superclass's version of a method, or the version of the
** class currently running on an object, and the per-thread class stack
** that tells the two apart when a method of a middle class calls up.
*/
#include "core/messaging/dispatch.h"
#include "core/objects/object_internal.h"
#include "core/classes/subclass.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/hashtab.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/subclass.h"
#include "qor/symbol.h"

#include <cstdarg>
#include <cstdint>
#include <unordered_map>

namespace qor {
namespace {

struct StackSymbols {
    symbol *class_stack, *long_type, *attributes;
};

const StackSymbols &stack_syms() {
    static const StackSymbols s = {gensym("class_stack"), gensym("long"), gensym("attributes")};
    return s;
}

// Objects that cannot carry an extension keep their class stack here
// instead, one map per thread, so that a middle class calling up still
// reaches the class above it rather than recursing into itself.
thread_local std::unordered_map<const void *, qorclass *> stack_without_extension;

using word_method = void *(*)(void *, void *, void *, void *, void *, void *, void *, void *,
                              void *);

object *class_stack_attr(void *x) {
    hashtab *own = nullptr;
    object_obex_lookup(x, stack_syms().attributes, reinterpret_cast<void **>(&own));
    void *attr = nullptr;
    if (own)
        hashtab_lookup(own, stack_syms().class_stack, &attr);
    return static_cast<object *>(attr);
}

object *class_stack_attr_enforce(void *x) {
    if (object *attr = class_stack_attr(x))
        return attr;
    if (!object_obex_enforce(x))
        return nullptr;
    object *attr = attribute_threadspecific_new(stack_syms().class_stack, stack_syms().long_type,
                                                ATTR_FLAG_USER_NOSET, nullptr, nullptr);
    if (!attr)
        return nullptr;
    if (object_addattr(x, attr) != QERR_NONE) {
        object_free(attr);
        return nullptr;
    }
    return attr;
}

qorclass *stack_read(object *attr, void *x) {
    atom value{};
    atom *values = &value;
    qlong count = 1;
    auto get = reinterpret_cast<attr_getter>(
        reinterpret_cast<void (*)()>(reinterpret_cast<qorattr *>(attr)->a_get));
    if (!get || get(x, attr, &count, &values) != QERR_NONE || count < 1)
        return nullptr;
    return reinterpret_cast<qorclass *>(static_cast<intptr_t>(atom_getlong(&value)));
}

void stack_write(object *attr, void *x, qorclass *c) {
    atom value;
    atom_setlong(&value, static_cast<qlong>(reinterpret_cast<intptr_t>(c)));
    auto set = reinterpret_cast<attr_setter>(
        reinterpret_cast<void (*)()>(reinterpret_cast<qorattr *>(attr)->a_set));
    if (set)
        set(x, attr, 1, &value);
}

// The class whose version runs on x now: its class stack, else its class.
qorclass *running_class(void *x) {
    if (qorclass *c = class_stack_get(x))
        return c;
    return object_class(x);
}

method method_of(qorclass *c, symbol *s) {
    method_object *mo = c ? class_getmethod_object(c, s) : nullptr;
    return mo ? method_object_getmethod(mo) : nullptr;
}

const char *text_of(symbol *s) { return s && s->name ? s->name : "(null)"; }

} // namespace

qorclass *class_stack_get(void *x) {
    if (!object_isvalid(x))
        return nullptr;
    if (object *attr = class_stack_attr(x))
        return stack_read(attr, x);
    auto found = stack_without_extension.find(x);
    return found == stack_without_extension.end() ? nullptr : found->second;
}

} // namespace qor

using namespace qor;

extern "C" {

qerr object_class_stack_set(void *x, qorclass *c) {
    if (!object_isvalid(x))
        return QERR_GENERIC;
    if (object *attr = class_stack_attr_enforce(x)) {
        stack_write(attr, x, c);
        return QERR_NONE;
    }
    if (c)
        stack_without_extension[x] = c;
    else
        stack_without_extension.erase(x);
    return QERR_NONE;
}

void *object_super_method_imp(void *x, symbol *s, void *p1, void *p2, void *p3, void *p4, void *p5,
                              void *p6, void *p7, void *p8) {
    qorclass *stacked = object_isvalid(x) ? class_stack_get(x) : nullptr;
    qorclass *current = stacked ? stacked : object_isvalid(x) ? object_class(x) : nullptr;
    qorclass *super = current ? current->c_superclass : nullptr;
    method fn = method_of(super, s);
    if (!fn) {
        object_error(x, "object_super_method: no super class or method for %s", text_of(s));
        return nullptr;
    }
    object_class_stack_set(x, super);
    void *result = function_cast<word_method>(fn)(x, p1, p2, p3, p4, p5, p6, p7, p8);
    object_class_stack_set(x, stacked);
    return result;
}

void *object_this_method_imp(void *x, symbol *s, void *p1, void *p2, void *p3, void *p4, void *p5,
                             void *p6, void *p7, void *p8) {
    method fn = object_isvalid(x) ? method_of(running_class(x), s) : nullptr;
    if (!fn) {
        object_error(x, "object_this_method: no method for %s", text_of(s));
        return nullptr;
    }
    return function_cast<word_method>(fn)(x, p1, p2, p3, p4, p5, p6, p7, p8);
}

// Parenthesised so that the header's macros do not apply: these are the
// exported functions that code built elsewhere calls with all eight words.
void *(object_super_method)(void *x, symbol *s, ...) {
    void *w[8];
    va_list ap;
    va_start(ap, s);
    qor::read_eight_words(ap, w);
    va_end(ap);
    return object_super_method_imp(x, s, w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
}

void *(object_this_method)(void *x, symbol *s, ...) {
    void *w[8];
    va_list ap;
    va_start(ap, s);
    qor::read_eight_words(ap, w);
    va_end(ap);
    return object_this_method_imp(x, s, w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
}

} // extern "C"
