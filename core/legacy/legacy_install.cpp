/*
** core/legacy/legacy_install.cpp
** The older class interface: a class is described step by step on the
** newest install record (constructor, methods, aliases) and c_install
** builds its message list, makes the class record and registers it.
*/
#include "core/legacy/legacy_install.h"

#include "core/classes/class_registry.h"
#include "core/classes/classes_hooks.h"
#include "core/legacy/legacy_creation.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// Collects a class definition on a stack of records and turns the top one into a registered class.
// c_setup pushes a record, the describing calls after it (setup or c_new, then the add functions
// and aliases) write to whatever record is on top, and c_install builds the message list,
// registers the class and its aliases, and pops the record. The finished list starts with the
// class pointer, which is how newobject gets from a holder to its class. obj_new and box_obj_new
// run that whole sequence on first use.
constexpr qlong kEntryGrowth = 10;
// Seven types leave the eighth byte 0, which ends the type list.
constexpr int kMaxMethodTypes = 7;
constexpr int kMaxNewTypes = 6;
constexpr size_t kNameMax = 512;

// Owns the records through next; no lock guards it, so definitions must not be described from two
// threads at once.
install_record *g_top = nullptr;

// Goes through the handle on each call, because growing it in install_add can move the block and
// leave older pointers stale.
messlist *entries_of(install_record *r) { return reinterpret_cast<messlist *>(*r->entries); }

// Works on a copy, so the symbol's own text stays as it is; the copy is cut at 511 characters, and
// a null file name gives null.
symbol *stripped(symbol *filename) {
    if (!filename)
        return nullptr;
    char text[kNameMax];
    std::snprintf(text, sizeof text, "%s", filename->name);
    if (qor::classes_hooks().strip_external_suffix)
        qor::classes_hooks().strip_external_suffix(text);
    return gensym(text);
}

void add_alias(install_record *r, symbol *name) {
    auto grown = static_cast<symbol **>(
        r->aliases ? sysmem_resizeptr(r->aliases, (r->aliascount + 1) * sizeof(symbol *))
                   : sysmem_newptr(sizeof(symbol *)));
    if (!grown)
        return;
    r->aliases = grown;
    r->aliases[r->aliascount++] = name;
}

// Copies the types from the argument list: the first, then more until a
// 0 or the limit; the rest of the eight bytes stay 0.
void read_types(char types[8], int first, va_list ap, int limit) {
    std::memset(types, 0, 8);
    // The step reads the next argument even after the last type that fits, so with limit 7 and
    // seven types an eighth argument, the closing 0, must still be there.
    for (int i = 0, t = first; t != ATOM_NONE && i < limit; t = va_arg(ap, int))
        types[i++] = static_cast<char>(t);
}

void add_entry(symbol *selector, method fn, const char types[8]) {
    install_record *r = g_top;
    if (!r || !selector)
        return;
    messlist *m = install_add(r);
    if (!m)
        return;
    m->m_sym = selector;
    m->m_fun = fn;
    std::memcpy(m->m_type, types, sizeof m->m_type);
}

void add_numbered(method fn, qlong n, symbol *const names[10], char type) {
    if (n < 1 || n > 9) {
        error("inlet method out of range");
        // An n outside 1 to 9 is reported but the method is still added: 12 ends up under
        // names[1].
        n = 1;
    }
    char types[8] = {type};
    add_entry(names[n], fn, types);
}

// Leaves tmpl.c_newmess alone, because a class made from the template goes on using that block.
void pop_and_free(install_record *r) {
    if (g_top == r)
        g_top = r->next;
    install_free(r);
}

// Tries twice, raising g_qor_memislow in between. The record comes back uncleared, so the caller
// must fill all of it.
qorclass *new_class_record() {
    auto c = static_cast<qorclass *>(sysmem_newptr(sizeof(qorclass)));
    if (!c) {
        g_qor_memislow = 1;
        c = static_cast<qorclass *>(sysmem_newptr(sizeof(qorclass)));
    }
    if (!c)
        error("out of memory while creating a class");
    return c;
}

// Alias copies go to the namespace the class itself went to.
void register_aliases(qorclass *c, symbol *name_space, install_record *r) {
    for (qlong i = 0; i < r->aliascount; i++) {
        auto copy = static_cast<qorclass *>(sysmem_newptr(sizeof(qorclass)));
        if (!copy)
            continue;
        *copy = *c;
        copy->c_sym = r->aliases[i];
        copy->c_flags |= CLASS_FLAG_ALIAS;
        // An accepted copy stays with the registry; a refused one is still ours to free.
        if (class_doregister(name_space, copy) != QERR_NONE)
            sysmem_freeptr(copy);
    }
}

// A definition with no holder anywhere: the external registered its class
// itself, and only its aliases are left to make.
void finish_self_registered(install_record *r) {
    symbol *name = stripped(r->loadfile ? r->loadfile : r->tmpl.c_filename);
    if (qorclass *c = class_getifloaded(qor::g_sym.box, name)) {
        if (r->loadfile && qor::classes_hooks().make_aliases)
            qor::classes_hooks().make_aliases(r->loadfile);
        register_aliases(c, qor::g_sym.box, r);
    }
}

// The message list: the class entry, the entries in the order added, the
// terminator.
messlist *build_messlist(install_record *r, qorclass *c) {
    // Three entries need five slots: class, three methods, terminator. The block comes cleared, so
    // the last slot is already the null that ends the list.
    auto list = static_cast<messlist *>(sysmem_newptrclear((r->count + 2) * sizeof(messlist)));
    if (!list)
        return nullptr;
    list[0].m_sym = reinterpret_cast<symbol *>(c);
    qor::messlist_settypeword(&list[0], CLASS_MESSLIST_MAGIC);
    if (r->count)
        std::memcpy(list + 1, entries_of(r), r->count * sizeof(messlist));
    return list;
}

} // namespace

namespace qor {

install_record *install_top() { return g_top; }

} // namespace qor

using namespace qor;

extern "C" {

void c_setup(messlist *constructor, symbol *classname, int16_t path, symbol *filename) {
    auto r = static_cast<install_record *>(sysmem_newptrclear(sizeof(install_record)));
    if (!r)
        return;
    r->entries = sysmem_newhandleclear(kEntryGrowth * sizeof(messlist));
    if (!r->entries) {
        sysmem_freeptr(r);
        return;
    }
    class_symbols_init();
    r->capacity = kEntryGrowth;
    r->tmpl.c_sym = classname;
    r->tmpl.c_filename = filename;
    r->loadfile = filename;
    r->path = path;
    r->constructor = constructor;
    r->next = g_top;
    g_top = r;
}

// Needs a record whose constructor entry was given to c_setup. A menu function marks the record
// aborted, and c_install then discards it without making a class.
void setup(messlist **holder, method newfn, method freefn, qlong size, method menufn, int type,
           ...) {
    install_record *r = g_top;
    if (menufn) {
        error("%s: old user interface objects not supported",
              r && r->tmpl.c_sym ? r->tmpl.c_sym->name : "");
        if (r)
            r->aborted = true;
        return;
    }
    if (!r || !r->constructor) {
        bug("extern class install: no newmess defined");
        return;
    }
    messlist *ctor = r->constructor;
    ctor->m_fun = newfn;
    va_list ap;
    va_start(ap, type);
    read_types(ctor->m_type, type, ap, kMaxNewTypes);
    va_end(ap);
    r->ctor_fn = newfn;
    std::memcpy(r->ctor_types, ctor->m_type, sizeof r->ctor_types);
    c_new(r->tmpl.c_sym, freefn, size, 0, 0);
    r->holder = holder;
    // Set after c_new, which puts c_flags back to 0.
    r->tmpl.c_flags = CLASS_FLAG_BOX | CLASS_FLAG_NO_ATTRIBUTE_MESSAGES;
    // The class gets its own copy of the constructor entry, since r->constructor belongs to the
    // caller of c_setup.
    auto copy = static_cast<messlist *>(sysmem_newptr(sizeof(messlist)));
    if (copy)
        *copy = *ctor;
    r->tmpl.c_newmess = copy;
}

void c_new(symbol *name, method freefn, qlong size, qlong shortheader, qlong noinlet) {
    install_record *r = g_top;
    if (!r)
        return;
    qorclass &t = r->tmpl;
    t.c_sym = name;
    t.c_filename = name;
    t.c_freefun = freefn;
    t.c_size = size;
    t.c_headerkind = shortheader ? 1 : 0;
    t.c_noinlet = noinlet ? 1 : 0;
    t.c_menufun = nullptr;
    t.c_flags = 0;
    t.c_messcount = 0;
    // Clears from c_messlist to the end of the record, so it depends on the field order of
    // qorclass, and anything set there earlier is lost.
    std::memset(&t.c_messlist, 0, sizeof(qorclass) - offsetof(qorclass, c_messlist));
    // The reference pages would be asked for the class's information here;
    // the answer has no use in this system.
}

void addmess(method fn, const char *selector, int type, ...) {
    char types[8];
    va_list ap;
    va_start(ap, type);
    read_types(types, type, ap, kMaxMethodTypes);
    va_end(ap);
    add_entry(selector ? gensym(selector) : nullptr, fn, types);
}

void c_addmess(method fn, symbol *selector, int type, ...) {
    char types[8];
    va_list ap;
    va_start(ap, type);
    read_types(types, type, ap, kMaxMethodTypes);
    va_end(ap);
    add_entry(selector, fn, types);
}

void addbang(method fn) {
    char types[8] = {};
    add_entry(gensym("bang"), fn, types);
}

void addint(method fn) {
    char types[8] = {ATOM_LONG};
    add_entry(gensym("int"), fn, types);
}

void addfloat(method fn) {
    char types[8] = {ATOM_FLOAT};
    add_entry(gensym("float"), fn, types);
}

void addinx(method fn, qlong n) {
    symbol *names[10] = {};
    char text[8];
    for (int i = 1; i <= 9; i++) {
        std::snprintf(text, sizeof text, "in%d", i);
        names[i] = gensym(text);
    }
    add_numbered(fn, n, names, ATOM_LONG);
}

void addftx(method fn, qlong n) {
    symbol *names[10] = {};
    char text[8];
    for (int i = 1; i <= 9; i++) {
        std::snprintf(text, sizeof text, "ft%d", i);
        names[i] = gensym(text);
    }
    add_numbered(fn, n, names, ATOM_FLOAT);
}

void alias(const char *name) {
    if (g_top && name)
        add_alias(g_top, gensym(name));
}

// Symbols compare by pointer. A file foo holding class bar gains the alias foo; a file bar holding
// class bar gains none.
void check_alias(symbol *filename, symbol *classname) {
    symbol *name = stripped(filename);
    if (g_top && name && name != classname)
        add_alias(g_top, name);
}

// Has to follow c_new, which would overwrite both names, and come before c_install copies the
// template.
void class_setname(symbol *classname, symbol *filename) {
    if (!g_top)
        return;
    g_top->tmpl.c_sym = classname;
    g_top->tmpl.c_filename = filename;
}

void class_noinlet(messlist *holder) {
    if (holder)
        class_setnoinlet(reinterpret_cast<qorclass *>(holder[0].m_sym));
}

void class_setnoinlet(qorclass *c) {
    if (c)
        c->c_noinlet = 1;
}

int16_t install_loadingpath(void) { return g_top ? g_top->path : 0; }

// With ten entries in a capacity of ten, the block grows to twenty, slots 10 to 19 are cleared and
// slot 10 is returned. The pointer holds only until the next growth, so fill it at once.
messlist *install_add(install_record *x) {
    if (!x)
        return nullptr;
    if (x->count == x->capacity) {
        qlong grown = x->capacity + kEntryGrowth;
        if (sysmem_resizehandle(x->entries, grown * sizeof(messlist)) != QERR_NONE) {
            error("out of memory while creating a class");
            return nullptr;
        }
        std::memset(entries_of(x) + x->capacity, 0, kEntryGrowth * sizeof(messlist));
        x->capacity = grown;
    }
    return entries_of(x) + x->count++;
}

// Does not unlink x, so a record still on the stack must go through pop_and_free.
void install_free(install_record *x) {
    if (!x)
        return;
    sysmem_freehandle(x->entries);
    sysmem_freeptr(x->aliases);
    sysmem_freeptr(x);
}

void *c_install(messlist **holder) {
    install_record *r = g_top;
    if (!r)
        return nullptr;
    if (r->aborted) {
        sysmem_freeptr(r->tmpl.c_newmess);
        pop_and_free(r);
        return nullptr;
    }
    // The caller's holder wins over the one setup remembered; with neither, the class is taken to
    // have registered itself.
    if (!holder)
        holder = r->holder;
    if (!holder) {
        finish_self_registered(r);
        pop_and_free(r);
        return nullptr;
    }
    void *result = r->result;
    qorclass *c = new_class_record();
    if (!c) {
        pop_and_free(r);
        return result;
    }
    *c = r->tmpl;
    // A class counts as boxed by its flag or by a nonzero path. sendbox must join the entries
    // before build_messlist copies them.
    const bool boxed = (c->c_flags & CLASS_FLAG_BOX) || r->path;
    if (boxed) {
        if (c->c_messlist) {
            class_addmethod(c, as_method(object_sendbox), "sendbox", ATOM_GIMME, ATOM_NONE);
        } else if (messlist *m = install_add(r)) {
            *m = messlist{g_sym.sendbox, as_method(object_sendbox), {ATOM_GIMME}};
        }
    }
    messlist *list = build_messlist(r, c);
    if (!list) {
        error("out of memory while creating a class");
        sysmem_freeptr(c);
        pop_and_free(r);
        return result;
    }
    if (r->tmpl.c_messlist) {
        // Installed before: the class that list names stays the class.
        sysmem_freeptr(c);
        // Entry 0 carries the class pointer and its mark, so the new list leads to the existing
        // class.
        list[0] = r->tmpl.c_messlist[0];
        c = reinterpret_cast<qorclass *>(list[0].m_sym);
    } else {
        c->c_messcount = r->count + 2;
        c->c_messlist = list;
        if (!c->c_newmess)
            c->c_newmess = list;
    }
    *holder = list;
    class_setpath(c, r->path);
    // A class with a path also gets its file name as an alias. check_alias writes to g_top, so the
    // record must still be on the stack here, and the call must precede register_aliases.
    if (r->path) {
        c->c_flags |= CLASS_FLAG_BOX;
        check_alias(r->loadfile ? r->loadfile : c->c_filename, c->c_sym);
    } else if (messlist *entry = legacy_creation_entry_from(c->c_sym, 4)) {
        c->c_flags |= CLASS_FLAG_BOX;
        c->c_newmess = entry;
    }
    // Chosen only now, because either branch above can turn the box flag on.
    symbol *name_space = (c->c_flags & CLASS_FLAG_BOX) ? g_sym.box : g_sym.nobox;
    class_doregister(name_space, c);
    // The other names the object-name table gives for the class's file.
    if (r->loadfile && qor::classes_hooks().make_aliases)
        qor::classes_hooks().make_aliases(r->loadfile);
    register_aliases(c, name_space, r);
    pop_and_free(r);
    return result;
}

// While a record is pending, the class takes its file name and path from it; loadfile goes first
// because c_new replaces c_filename with the class name.
qerr box_class_register(qorclass *c) {
    if (!c)
        return QERR_BADARG;
    class_symbols_init();
    if (install_record *r = g_top) {
        if (symbol *file = stripped(r->loadfile ? r->loadfile : r->tmpl.c_filename))
            c->c_filename = file;
        class_setpath(c, r->path);
    }
    return class_doregister(g_sym.box, c);
}

// The first call defines the class and fills *holder; later ones go straight to newobject. The
// record has no constructor entry, so setupfn must describe the class with c_new, as setup would
// refuse it. If c_install makes nothing, *holder and the result stay null.
void *obj_new(messlist **holder, method setupfn) {
    if (!holder)
        return nullptr;
    if (!*holder) {
        c_setup(nullptr, nullptr, 0, nullptr);
        if (setupfn)
            reinterpret_cast<void (*)()>(setupfn)();
        c_install(holder);
    }
    return newobject(*holder);
}

void *box_obj_new(messlist **holder, method setupfn) {
    if (!holder)
        return nullptr;
    if (!*holder) {
        c_setup(nullptr, nullptr, 0, nullptr);
        if (setupfn)
            reinterpret_cast<void (*)()>(setupfn)();
        // Done after setupfn, because a c_new in there clears the flags.
        if (g_top)
            g_top->tmpl.c_flags |= CLASS_FLAG_BOX;
        c_install(holder);
    }
    return newobject(*holder);
}

void *c_newobject(messlist *holder) { return newobject(holder); }

void *newobject(messlist *holder) {
    if (!holder)
        return nullptr;
    auto c = reinterpret_cast<qorclass *>(holder[0].m_sym);
    if (!c)
        return nullptr;
    // A second installation leaves the old list on the class; this switches it to the list of the
    // holder in hand.
    c->c_messlist = holder;
    return object_alloc(c);
}

// The names the "#N" receiver lists itself ("f", "stripnote", ...) are made
// by its own constructors; the others by the built-in creation list.
// Only a listed name goes to "#N": its fallback for the rest is the
// loader, which comes back here for the names of that list.
void *newinstance(symbol *classname, qlong argc, atom *argv) {
    if (!classname)
        return nullptr;
    // Brought into the range of int16_t: -1 becomes 0 and 40000 becomes 32767.
    int16_t n = argc < 0 ? 0 : argc > INT16_MAX ? INT16_MAX : static_cast<int16_t>(argc);
    object *rows = gensym("#N")->thing;
    if (rows && object_isvalid(rows) && zgetfn(rows, classname))
        return typedmess(rows, classname, n, argv);
    return typedmess(legacy_creation_receiver(), classname, n, argv);
}

} // extern "C"
