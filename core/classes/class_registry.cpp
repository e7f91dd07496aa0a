/*
** core/classes/class_registry.cpp
** The class registry: namespaces of classes by name, registration with its
** steps for box classes, aliases and copies, and lookup by name with the
** loader's rules.
*/
#include "core/classes/class_registry.h"
#include "core/classes/classes_hooks.h"
#include "core/legacy/legacy_creation.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstdio>
#include <strings.h>

namespace qor {

// Maps namespaces to tables of classes by name, two levels of hashtab with this one at the top;
// class_registry_init has to make it before a class can be registered. class_register completes a
// class's tables and flags and then has class_doregister enter it, while class_alias enters a
// shallow copy directly. Look-ups try the name as given and then without its suffix; the find
// functions, when that fails, load the class and look again. A null namespace is looked up as
// nobox.
hashtab *g_class_namespaces = nullptr;

namespace {

constexpr qlong kClassTableSlots = 59;
constexpr size_t kNameMax = 512;

symbol *namespace_or_nobox(symbol *name_space) { return name_space ? name_space : g_sym.nobox; }

hashtab *class_table_lookup(symbol *name_space) {
    void *t = nullptr;
    if (g_class_namespaces)
        hashtab_lookup(g_class_namespaces, namespace_or_nobox(name_space), &t);
    return static_cast<hashtab *>(t);
}

qorclass *table_lookup(hashtab *t, symbol *name) {
    void *c = nullptr;
    if (t && name)
        hashtab_lookup(t, name, &c);
    return static_cast<qorclass *>(c);
}

// The class whose name equals the name without regard to case.
qorclass *table_lookup_casefree(hashtab *t, symbol *name) {
    if (!t || !name)
        return nullptr;
    qlong count = 0;
    symbol **keys = nullptr;
    // This walks the keys one by one, so getifloaded comes here only after the exact look-up
    // missed. Among names that differ only in case, the first in key order wins.
    hashtab_getkeys(t, &count, &keys);
    qorclass *found = nullptr;
    for (qlong i = 0; i < count && !found; i++)
        if (class_symcompare_casefree(keys[i], name))
            found = table_lookup(t, keys[i]);
    sysmem_freeptr(keys);
    return found;
}

// The name without its external-object suffix, or null when it has none.
symbol *name_stripped(symbol *name) {
    char text[kNameMax];
    // The hook strips in place, so it gets a copy and the shared symbol keeps its text. Names are
    // cut to 511 characters.
    std::snprintf(text, sizeof text, "%s", name->name);
    bool (*strip)(char *) = classes_hooks().strip_external_suffix;
    return strip && strip(text) ? gensym(text) : nullptr;
}

qorclass *getifloaded(symbol *name_space, symbol *name, bool casefree) {
    if (!name)
        return nullptr;
    class_symbols_init();
    hashtab *t = class_table_lookup(name_space);
    auto look = [&](symbol *n) {
        qorclass *c = table_lookup(t, n);
        return c || !casefree ? c : table_lookup_casefree(t, n);
    };
    if (qorclass *c = look(name))
        return c;
    symbol *stripped = name_stripped(name);
    return stripped ? look(stripped) : nullptr;
}

qorclass *findbyname(symbol *name_space, symbol *name, bool casefree) {
    if (!name)
        return nullptr;
    if (qorclass *c = getifloaded(name_space, name, casefree))
        return c;
    if (!name_space || name_space == g_sym.box) {
        // Patchers and the built-in creation list make these; no external does.
        if (name == g_sym.patcher || name == g_sym.p || legacy_creation_entry(name))
            return nullptr;
    }
    // A successful load does not hand over the class, so the tables are asked again; the result is
    // still null if the load registered nothing under this name.
    if (class_load(name) != QERR_NONE)
        return nullptr;
    return getifloaded(name_space, name, casefree);
}

// The copy is shallow: attributes, extras, methods and message list stay shared with the original.
// A refused copy is therefore released with sysmem_freeptr alone, leaving those tables untouched.
qorclass *class_copyrecord(qorclass *c) {
    auto copy = static_cast<qorclass *>(sysmem_newptr(sizeof(qorclass)));
    if (copy)
        *copy = *c;
    return copy;
}

bool class_answers(qorclass *c, symbol *s) { return class_method(c, s) != method_false; }

void register_box_steps(qorclass *c) {
    // Only a class that answers both selectors and has no parameter_enable attribute yet is
    // flagged; the hook runs with the flag already set.
    if (class_answers(c, g_sym.getvalueof) && class_answers(c, g_sym.setvalueof) &&
        !class_attr_get(c, g_sym.parameter_enable)) {
        c->c_flags |= CLASS_FLAG_PARAMETER_ENABLED;
        if (classes_hooks().parameter_init)
            classes_hooks().parameter_init(c);
    }
    if (messlist *legacy = legacy_creation_entry(c->c_sym); legacy && c->c_newmess) {
        messlist_settypeword(c->c_newmess, 0);
        // The condition does the copying and ends at the first zero byte: with types 3, 1, 0 it
        // copies i = 0 and i = 1, and the zero at i = 2 stops it. All eight bytes were cleared
        // just before, so the eighth stays zero even after seven types.
        for (int i = 0; i < 7 && (c->c_newmess->m_type[i] = legacy->m_type[i]); i++) {
        }
    }
}

} // namespace

void hashtab_readonly_deep(hashtab *t) {
    if (!t)
        return;
    hashtab_readonly(t, 1);
    qlong count = 0;
    symbol **keys = nullptr;
    hashtab_getkeys(t, &count, &keys);
    for (qlong i = 0; i < count; i++) {
        void *value = nullptr;
        qlong flags = 0;
        hashtab_lookupflags(t, keys[i], &value, &flags);
        // Either the entry's flags or the table's own can mark a value as not owned or not an
        // object. This test has to come before object_isvalid, which would otherwise read a plain
        // number or raw memory as an object header.
        if ((flags | t->t_flags) & (HASHTAB_REFERENCE | HASHTAB_DATA | HASHTAB_RAWMEMORY))
            continue;
        if (!object_isvalid(value))
            continue;
        if (auto ext = static_cast<hashtab *>(object_obex_get(value)))
            hashtab_readonly_deep(ext);
        if (object_classname(value) == g_sym.hashtab)
            hashtab_readonly_deep(static_cast<hashtab *>(value));
    }
    sysmem_freeptr(keys);
}

} // namespace qor

using namespace qor;

extern "C" {

qerr class_registry_init(void) {
    class_symbols_init();
    if (!g_mess_free.m_sym)
        class_messentries_init(nullptr, nullptr);
    if (g_class_namespaces)
        return QERR_NONE;
    g_class_namespaces = hashtab_new(0);
    return g_class_namespaces ? QERR_NONE : QERR_GENERIC;
}

struct _hashtab *class_namespace_fromsym(symbol *name_space) {
    class_symbols_init();
    if (!g_class_namespaces)
        return nullptr;
    if (hashtab *t = class_table_lookup(name_space))
        return t;
    hashtab *t = hashtab_new(kClassTableSlots);
    if (t && hashtab_store(g_class_namespaces, namespace_or_nobox(name_space), t) != QERR_NONE) {
        object_free(t);
        return nullptr;
    }
    return t;
}

qerr class_doregister(symbol *name_space, qorclass *c) {
    if (!c)
        return QERR_BADARG;
    class_symbols_init();
    name_space = namespace_or_nobox(name_space);
    if (g_qor_debug) {
        post("registering class %s in %s", c->c_sym->name, name_space->name);
        if (c->c_attributes)
            hashtab_print(c->c_attributes);
    }
    hashtab *t = class_namespace_fromsym(name_space);
    if (!t)
        return QERR_GENERIC;
    // Tested before the extras are written, so a refused record keeps its earlier namespace and
    // path.
    if (table_lookup(t, c->c_sym))
        return QERR_DUPCLASS;
    hashtab_storeflags(t, c->c_sym, c, HASHTAB_REFERENCE);
    // An alias shares its extras table with the original, so storing a namespace or path for it
    // would overwrite the original's.
    if (!(c->c_flags & CLASS_FLAG_ALIAS)) {
        if (auto was = static_cast<symbol *>(class_extra_lookup(c, g_sym.name_space))) {
            post("warning duplicate class registration for %s (was %s, registering %s)",
                 c->c_sym->name, was->name, name_space->name);
            hashtab_chuckkey(c->c_extra, g_sym.name_space);
        }
        class_extra_storeflags(c, g_sym.name_space, reinterpret_cast<object *>(name_space),
                               HASHTAB_REFERENCE);
        if (int16_t path = legacy_install_path())
            class_setpath(c, path);
    }
    // The reference pages gather their information about the class; the
    // request has no effect on registration itself.
    if (name_space == g_sym.box && classes_hooks().gather_class_info)
        classes_hooks().gather_class_info(c->c_sym);
    return QERR_NONE;
}

qerr class_register(symbol *name_space, qorclass *c) {
    if (!c)
        return QERR_BADARG;
    class_symbols_init();
    if (!g_class_namespaces)
        return QERR_GENERIC;
    name_space = namespace_or_nobox(name_space);
    bool box = name_space == g_sym.box;
    if (box)
        register_box_steps(c);
    if (c->c_attributes) {
        hashtab_readonly_deep(c->c_attributes);
        class_buildprototype(c);
    }
    // This may store extras and thereby create c_extra, so it runs before that table is tested
    // below.
    if (box)
        class_register_styles(c);
    if (c->c_extra) {
        hashtab_readonly(c->c_extra, 1);
        if (auto methods = static_cast<hashtab *>(class_extra_lookup(c, g_sym.methods))) {
            hashtab_readonly_deep(methods);
            // A shortcut to the table the extras hold; class_getmethod_object goes through the
            // extras while this is null.
            c->c_methods = methods;
        }
    }
    if (!box)
        return class_doregister(name_space, c);
    c->c_flags |= CLASS_FLAG_BOX;
    class_addmethod(c, as_method(object_sendbox), "sendbox", ATOM_GIMME, ATOM_NONE);
    class_doregister(name_space, c);
    return QERR_NONE;
}

qerr class_alias(qorclass *c, symbol *aliasname) {
    if (!c || !aliasname)
        return QERR_BADARG;
    class_symbols_init();
    qorclass *copy = class_copyrecord(c);
    if (!copy)
        return QERR_GENERIC;
    copy->c_sym = aliasname;
    copy->c_flags |= CLASS_FLAG_ALIAS;
    // The box flag decides the namespace, not the place where the original was entered: a non-box
    // class from a third namespace gets its alias in nobox.
    qerr err = class_doregister(c->c_flags & CLASS_FLAG_BOX ? g_sym.box : g_sym.nobox, copy);
    if (err != QERR_NONE)
        sysmem_freeptr(copy);
    return err;
}

qerr class_copy(symbol *src_ns, symbol *src_name, symbol *dst_ns, symbol *dst_name) {
    qorclass *c = class_findbyname(src_ns, src_name);
    if (!c)
        return QERR_GENERIC;
    qorclass *copy = class_copyrecord(c);
    if (!copy)
        return QERR_GENERIC;
    // The alias bit keeps class_doregister from writing to the shared extras. Flags 0x11 (box and
    // UI) become 0x10 and then 0x30; once the copy is entered, the original's box bit is put back,
    // giving 0x31 whatever the target namespace.
    copy->c_flags = (copy->c_flags & ~(CLASS_FLAG_BOX | CLASS_FLAG_ALIAS)) | CLASS_FLAG_ALIAS;
    copy->c_sym = dst_name ? dst_name : src_name;
    symbol *name_space = dst_ns ? dst_ns : src_ns;
    qerr err = class_register(name_space, copy);
    // For the box namespace class_register returns QERR_NONE whatever class_doregister answered,
    // so the table itself is asked whether the copy went in.
    if (class_getifloaded(name_space, copy->c_sym) != copy) {
        // Refused under a taken name: nothing refers to the copy.
        sysmem_freeptr(copy);
        return err;
    }
    if (c->c_flags & CLASS_FLAG_BOX)
        copy->c_flags |= CLASS_FLAG_BOX;
    return err;
}

qorclass *class_findbyname(symbol *name_space, symbol *classname) {
    return findbyname(name_space, classname, false);
}

qorclass *class_findbyname_casefree(symbol *name_space, symbol *classname) {
    return findbyname(name_space, classname, true);
}

qorclass *class_getifloaded(symbol *name_space, symbol *classname) {
    return getifloaded(name_space, classname, false);
}

qorclass *class_getifloaded_casefree(symbol *name_space, symbol *classname) {
    return getifloaded(name_space, classname, true);
}

qlong class_symcompare_casefree(symbol *a, symbol *b) {
    return a && b && strcasecmp(a->name, b->name) == 0 ? 1 : 0;
}

qerr class_namespace_getclassnames(symbol *name_space, qlong *count, symbol ***names) {
    if (!count || !names)
        return QERR_BADARG;
    class_symbols_init();
    *count = 0;
    *names = nullptr;
    // An unknown namespace is not created; it gives success with a count of 0 and null names.
    // Otherwise the key array passes to the caller, to be freed with sysmem_freeptr as the walks
    // above do.
    if (hashtab *t = class_table_lookup(name_space))
        return hashtab_getkeys(t, count, names);
    return QERR_NONE;
}

qlong classname_isexternal(symbol *classname) {
    class_symbols_init();
    // Looks among loaded classes and loads none, so an external that is not loaded yet answers 0.
    qorclass *c = class_getifloaded(g_sym.box, classname);
    return c && class_getpath(c) != 0 ? 1 : 0;
}

// The result can be called without a null check, since a missing class, list, entry or function
// gives method_false. The free selector is answered before the class is looked at, so even a null
// class gives object_free.
method class_method(qorclass *c, symbol *s) {
    class_symbols_init();
    if (s && s == g_sym.free)
        return as_method(object_free);
    if (!c || !c->c_messlist)
        return method_false;
    messlist *m = class_fastmess(c, s);
    return m && m->m_fun ? m->m_fun : method_false;
}

method_object *class_getmethod_object(qorclass *c, symbol *s) {
    class_symbols_init();
    hashtab *methods = c ? c->c_methods : nullptr;
    if (!methods)
        methods = static_cast<hashtab *>(class_extra_lookup(c, g_sym.methods));
    void *mo = nullptr;
    if (methods)
        hashtab_lookup(methods, s, &mo);
    return static_cast<method_object *>(mo);
}

} // extern "C"
