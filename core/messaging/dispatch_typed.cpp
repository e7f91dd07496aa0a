/*
** core/messaging/dispatch_typed.cpp
** The atom path: a selector with atoms, as patch lines, message text and
** scripts send it. The entry is found (methods, typed wrappers, attribute
** get and set messages, "anything"), the atoms converted to the declared
** types and the method called by argument signature.
*/
#include "core/messaging/dispatch.h"
#include "core/legacy/legacy_creation.h"
#include "qor/message.h"
#include "qor/object.h"

namespace qor {
namespace {

using GimmeMethod = void *(*)(void *, symbol *, qlong, atom *);
using GimmeCreator = void *(*)(symbol *, qlong, atom *);
using GimmebackMethod = void *(*)(void *, symbol *, qlong, atom *, atom *);

int first_type(const messlist *m) { return static_cast<unsigned char>(m->m_type[0]); }

void not_understood(object *x, symbol *s) {
    dispatch_post(POST_KIND_ERROR, x, "doesn't understand \"%s\"", selector_text(s));
}

// Objects without a class record: their own list, then its "anything".
messlist *oldstyle_lookup(object *x, symbol *s, qlong nofallback) {
    if (messlist *m = getml(x, s))
        return m;
    if (!nofallback)
        if (messlist *m = getml(x, g_sym.anything))
            return m;
    not_understood(x, s);
    return nullptr;
}

// The entry a class object has for the selector, its typed wrapper taking
// the place of an entry that cannot take atoms.
messlist *method_lookup(object *x, qorclass *c, symbol *s) {
    if (c->c_flags & CLASS_FLAG_OBJECT_METHODS) {
        method_object *mo = object_getmethod_object(x, s);
        if (!mo)
            return nullptr;
        if (first_type(&mo->mo_entry) == ATOM_CANT)
            return object_typedwrapper_get(x, s);
        return &mo->mo_entry;
    }
    messlist *m = class_fastmess(c, s);
    if (m && first_type(m) == ATOM_CANT)
        if (messlist *wrapper = class_typedwrapper_get(c, s))
            return wrapper;
    return m;
}

// Attribute get and set messages, for attributes the user may read or set.
messlist *attr_lookup(object *x, symbol *s, qlong *nofallback) {
    void *attr = nullptr;
    qlong isget = 0;
    object_attr_method(x, s, &attr, &isget);
    if (!attr)
        return nullptr;
    if (isget && object_method(attr, g_sym.usercanget))
        return &g_mess_attr_getdump;
    if (!isget && object_method(attr, g_sym.usercanset))
        return &g_mess_attr_setvalueof;
    *nofallback = 0;
    return nullptr;
}

const char *receiver_classname(void *x) {
    if (receiver_kind(x) != Receiver::Class)
        return "(null)";
    qorclass *c = object_classrecord(static_cast<object *>(x));
    return c && c->c_sym ? c->c_sym->name : "(null)";
}

} // namespace
} // namespace qor

using namespace qor;

extern "C" {

messlist *typedmess_lookup(object *x, symbol *s, qlong nofallback) {
    if (!object_isvalid(x)) {
        dispatch_post(POST_KIND_BUG, nullptr, "typedmess: %s: corrupt object", selector_text(s));
        return nullptr;
    }
    class_symbols_init();
    if (receiver_kind(x) != Receiver::Class)
        return oldstyle_lookup(x, s, nofallback);
    qorclass *c = object_classrecord(x);
    if (messlist *m = method_lookup(x, c, s))
        return m;
    if (!(c->c_flags & CLASS_FLAG_NO_ATTRIBUTE_MESSAGES))
        if (messlist *m = attr_lookup(x, s, &nofallback))
            return m;
    if (nofallback) {
        not_understood(x, s);
        return nullptr;
    }
    // "obj:" selectors name a registered object by namespace and name;
    // registration by name is not part of the object system yet, so no such
    // selector names one and the message goes on to "anything".
    if (messlist *anything = class_fastmess(c, g_sym.anything))
        return anything;
    not_understood(x, s);
    return nullptr;
}

void *typedmess_fun(void *x, messlist *m, symbol *s, qlong argc, atom *argv) {
    if (!m || !m->m_fun)
        return nullptr;
    if (argc < 0 || !argv)
        argc = 0;
    bool creating = x == legacy_creation_receiver();
    if (first_type(m) == ATOM_GIMME) {
        void *r = creating ? function_cast<GimmeCreator>(m->m_fun)(s, argc, argv)
                           : function_cast<GimmeMethod>(m->m_fun)(x, s, argc, argv);
        if (creating)
            g_qor_newest = static_cast<object *>(r);
        return r;
    }
    if (!creating && argc == 1 && m->m_type[1] == 0) {
        // One number to a method declaring just that type, as every "int"
        // and "float" a patch line carries: nothing to convert or check.
        int declared = first_type(m);
        if (declared == ATOM_LONG && argv->a_type == ATOM_LONG)
            return function_cast<void *(*)(void *, qlong)>(m->m_fun)(x, argv->a_w.w_long);
        if (declared == ATOM_FLOAT && argv->a_type == ATOM_FLOAT)
            return function_cast<void *(*)(void *, double)>(m->m_fun)(x, argv->a_w.w_float);
    }
    atom args[TYPED_ARGS_MAX];
    qlong n = 0;
    switch (typedmess_checkandconverttypes(m, argc, argv, &n, args)) {
    case TYPED_OK:
        break;
    case TYPED_EXTRAARGS:
        dispatch_post(POST_KIND_WARNING, x, "%s: extra arguments for message \"%s\"",
                      receiver_classname(x), selector_text(s));
        break;
    case TYPED_MISSINGARGS:
        dispatch_post(POST_KIND_ERROR, x, "missing arguments for message \"%s\"", selector_text(s));
        return nullptr;
    default:
        dispatch_post(POST_KIND_ERROR, x, "bad arguments for message \"%s\"", selector_text(s));
        return nullptr;
    }
    if (!creating)
        return ob_funcall(m->m_fun, x, s, n, args);
    void *r = funcall(m->m_fun, s, n, args);
    g_qor_newest = static_cast<object *>(r);
    return r;
}

void *typedmess(object *x, symbol *s, int16_t argc, atom *argv) {
    messlist *m = typedmess_lookup(x, s, 0);
    return m ? typedmess_fun(x, m, s, argc, argv) : nullptr;
}

qerr object_method_typedfun(void *x, messlist *m, symbol *s, qlong argc, atom *argv, atom *rv) {
    if (rv)
        *rv = atom{};
    if (!m || !m->m_fun)
        return QERR_GENERIC;
    int type = first_type(m);
    if (type == ATOM_GIMME || (type >= 65 && type <= 68)) {
        function_cast<GimmeMethod>(m->m_fun)(x, s, argc, argv);
        return QERR_NONE;
    }
    if (type == ATOM_CANT)
        return QERR_GENERIC;
    if (type == ATOM_GIMMEBACK) {
        if (!rv)
            return QERR_GENERIC;
        void *r = function_cast<GimmebackMethod>(m->m_fun)(x, s, argc, argv, rv);
        return reinterpret_cast<qerr>(r);
    }
    typedmess_fun(x, m, s, argc, argv);
    return QERR_NONE;
}

qerr object_method_typed(void *x, symbol *s, qlong argc, atom *argv, atom *rv) {
    class_symbols_init();
    if (argc < 0 || !argv)
        argc = 0;
    if (!s) {
        if (argc == 0)
            return QERR_GENERIC;
        if (argv[0].a_type == ATOM_SYM && argv[0].a_w.w_sym) {
            s = argv[0].a_w.w_sym;
            argc--;
            argv++;
        } else {
            s = g_sym.list;
        }
    }
    auto ob = static_cast<object *>(x);
    if (!ob || !ob->o_messlist) {
        dispatch_post(POST_KIND_WARNING, nullptr, "method %s called on invalid object", s->name);
        return QERR_GENERIC;
    }
    return object_method_typedfun(x, typedmess_lookup(ob, s, 0), s, argc, argv, rv);
}

} // extern "C"
