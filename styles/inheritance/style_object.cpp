/*
** styles/inheritance/style_object.cpp
** The style object: values kept per attribute and per class name (or
** under "default"), the parent it is based on, and reading a value the
** way a box's attribute asks for it.
*/
#include "styles/inheritance/style_record.h"

#include "qor/symbol.h"

#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/sysmem.h"

#include <cstddef>
#include <new>

namespace qor {
namespace {

// Makes the "style" class and answers reads and writes of a style's values. style_class_make has
// to run before a style can be allocated, and style_new starts that when needed. style_setvalueof
// files a value by attribute and key in s->values, and style_getvalueof finds it through
// stored_atoms and copies the atoms out. Except for the global style, a read also needs the
// attribute's local flag, which whoever calls style_setvalueof must set.
qorclass *g_style = nullptr;

// A new style is single-valued, has no parent or owner and goes by the class name "default". A
// null name becomes the empty symbol, so s->name is not null on return.
void *style_alloc(symbol *name) {
    auto *s = static_cast<t_style *>(object_alloc(g_style));
    if (!s)
        return nullptr;
    // object_alloc runs no C++ constructors, so the atomic has to be constructed in place before
    // it is used.
    new (&s->loop_reported) std::atomic<bool>(false);
    s->multi = 0;
    s->name = name ? name : style_syms().empty;
    s->parent = style_syms().empty;
    s->classname = style_syms().dflt;
    s->owner = nullptr;
    s->values = dictionary_new();
    object_style_init(&s->header);
    return s;
}

// The values dictionary, with the clones stored in it, is the style's own. The name, parent and
// class name are shared symbols, and the owner is only pointed to, so they are left alone.
void style_free(t_style *s) {
    if (s->values)
        object_free(s->values);
    s->values = nullptr;
}

// Copies n atoms out, into the caller's array (at most what it holds) or
// into a new one the caller frees.
qerr copy_out(qlong n, const atom *from, qlong *argc, atom **argv) {
    // With room for 2 and 4 atoms stored, 2 are copied and *argc becomes 2; with room for 8, *argc
    // drops to 4. A zero count or a null array leads to the allocation below.
    if (*argc > 0 && *argv) {
        const qlong m = n < *argc ? n : *argc;
        for (qlong i = 0; i < m; ++i)
            (*argv)[i] = from[i];
        *argc = m;
        return QERR_NONE;
    }
    *argv = n > 0 ? static_cast<atom *>(sysmem_newptr(n * sizeof(atom))) : nullptr;
    if (n > 0 && !*argv)
        return QERR_OUTOFMEM;
    for (qlong i = 0; i < n; ++i)
        (*argv)[i] = from[i];
    *argc = n;
    return QERR_NONE;
}

// A fill's "color" into four atoms.
qerr fill_color_out(dictionary *fill, qlong *argc, atom **argv) {
    qlong n = 0;
    atom *c = nullptr;
    if (dictionary_getatoms(fill, style_syms().color, &n, &c) != QERR_NONE || n < 1)
        return QERR_GENERIC;
    // Only an array of exactly four atoms is written in place; otherwise *argv is replaced by a
    // new one that the caller frees.
    if (!(*argc == 4 && *argv)) {
        *argv = static_cast<atom *>(sysmem_newptr(4 * sizeof(atom)));
        if (!*argv)
            return QERR_OUTOFMEM;
    }
    // A colour stored with three atoms gets 1.0 as its fourth.
    for (qlong i = 0; i < 4; ++i)
        atom_setfloat(*argv + i, i < n ? atom_getfloat(c + i) : 1.0);
    *argc = 4;
    return QERR_NONE;
}

// Chooses between the dictionary and its colour. With no asker the dictionary is given; otherwise
// "fill" must be set on the asker's attribute, under the style's name for it or under the asker's
// own name.
bool asks_for_fill(object *asker, symbol *attrname, symbol *ownname) {
    if (!asker)
        return true;
    return object_attr_attr_getlong(asker, attrname, style_syms().fill) ||
           (ownname && object_attr_attr_getlong(asker, ownname, style_syms().fill));
}

// The atoms the style keeps for the attribute and class, its own (no copy).
bool stored_atoms(t_style *s, symbol *attrname, symbol *classname, qlong *n, atom **a) {
    // The global style's values are kept outside s->values and by attribute alone, so the class
    // name plays no part.
    if (s == style_getglobal())
        return global_style_value(attrname, n, a);
    object *entry = nullptr;
    if (dictionary_getdictionary(s->values, attrname, &entry) != QERR_NONE || !entry)
        return false;
    auto *d = reinterpret_cast<dictionary *>(entry);
    if (classname && dictionary_getatoms(d, classname, n, a) == QERR_NONE)
        return true;
    // A multi style answers for the exact class or not at all. A single-valued one goes on to
    // "default" and then to its first key: with only "button" stored, a read for "slider" gets the
    // button's value when multi is 0 and fails when it is 1.
    if (s->multi)
        return false;
    if (dictionary_getatoms(d, style_syms().dflt, n, a) == QERR_NONE)
        return true;
    // A single-valued style can lack "default", since read_value_key keeps the saved keys as they
    // were written.
    qlong count = 0;
    symbol **keys = nullptr;
    bool found = false;
    if (dictionary_getkeys_ordered(d, &count, &keys) == QERR_NONE && count > 0)
        found = dictionary_getatoms(d, keys[0], n, a) == QERR_NONE;
    if (keys)
        dictionary_freekeys(d, count, keys);
    return found;
}

qerr method_getparent(t_style *s, object *asker, object **out) {
    return style_getparent(s, asker, out);
}

void *method_notify(t_style *) { return nullptr; }

// The default accessors of a style's value attributes.
qerr value_get(t_style *s, object *attr, qlong *argc, atom **argv) {
    // No class name is passed, so a multi style gives an error here, while a single-valued one
    // answers from "default" or its first key. With no asker either, a fill comes back as its
    // dictionary unless the caller has room for exactly four atoms.
    return style_getvalueof(s, reinterpret_cast<qorattr *>(attr)->a_name, nullptr, nullptr, argc,
                            argv, nullptr);
}

// The value lands under s->classname in a multi style and under "default" in a single-valued one.
// The flag is set here because style_setvalueof does not do it, and value_get would then refuse
// the attribute.
qerr value_set(t_style *s, object *attr, qlong argc, atom *argv) {
    symbol *name = reinterpret_cast<qorattr *>(attr)->a_name;
    style_setvalueof(s, name, s->classname, argc, argv);
    inheritab_setflag(&s->header, name, kInheritLocal, 0);
    return QERR_NONE;
}

// add_attributes and make_values_styled both walk this table and the next, so a name added here is
// declared and styled together. The two tables differ only in the "rgba" mark.
constexpr const char *kPlainColours[] = {
    "color",          "bgcolor",   "bgfillcolor",  "accentcolor",    "gradientcolor",
    "textcolor_inverse", "textcolor", "bordercolor", "elementcolor",  "selectioncolor",
    "stripecolor",    "patchlinecolor",
};
constexpr const char *kPaintColours[] = {"lightcolor", "darkcolor", "clearcolor",
                                         "locked_bgcolor", "editing_bgcolor"};

// All value attributes share one pair of accessors, which tell them apart by a_name; that is why
// t_style has no field for each. An attribute that cannot be added gets no marks either.
void add_value_attr(qorclass *c, const char *name, const char *type, qlong paint, bool rgba) {
    object *a = attribute_new(gensym(name), gensym(type), 0, as_method(value_get),
                              as_method(value_set));
    if (!a || class_addattr(c, a) != QERR_NONE)
        return;
    if (paint) {
        atom one;
        atom_setlong(&one, 1);
        class_attr_addattr_atoms(c, gensym(name), gensym("paint"), gensym("long"), 0, 1, &one);
    }
    if (rgba) {
        atom style;
        atom_setsym(&style, gensym("rgba"));
        class_attr_addattr_atoms(c, gensym(name), gensym("style"), gensym("symbol"), 0, 1,
                                 &style);
    }
}

void add_attributes(qorclass *c) {
    // These five names are spelled out again in make_values_styled; one added only here would not
    // be marked as styled.
    add_value_attr(c, "fontname", "symbol", 0, false);
    add_value_attr(c, "fontsize", "float64", 0, false);
    add_value_attr(c, "fontface", "char", 0, false);
    add_value_attr(c, "textjustification", "char", 0, false);
    add_value_attr(c, "centerjust", "char", 0, false);
    for (const char *name : kPlainColours)
        add_value_attr(c, name, "float64", 1, true);
    for (const char *name : kPaintColours)
        add_value_attr(c, name, "float64", 1, false);
    symbol *sym = gensym("symbol");
    // "parentstyle" and "style" are two views of the same field, parent. Only the first carries
    // the flag against being set by the user.
    class_addattr(c, attr_offset_new(style_syms().parentstyle, sym, ATTR_FLAG_USER_NOSET, nullptr,
                                     nullptr, offsetof(t_style, parent)));
    class_addattr(c, attr_offset_new(style_syms().style, sym, 0, nullptr, nullptr,
                                     offsetof(t_style, parent)));
}

void add_methods(qorclass *c) {
    // ATOM_CANT means the arguments are not checked or converted, so a caller must match the C
    // signature exactly.
    class_addmethod(c, as_method(method_notify), "notify", ATOM_CANT, 0);
    class_addmethod(c, as_method(style_appendtodictionary), "appendtodictionary", ATOM_CANT, 0);
    class_addmethod(c, as_method(style_attrlookup), "style_attrlookup", ATOM_CANT, 0);
    class_addmethod(c, as_method(method_getparent), "style_getparent", ATOM_CANT, 0);
    class_addmethod(c, as_method(style_setvalueof), "style_setvalueof", ATOM_CANT, 0);
}

// Every value attribute reads and writes through the style search.
void make_values_styled(qorclass *c) {
    for (const char *name : {"fontname", "fontsize", "fontface", "textjustification",
                             "centerjust"})
        class_attr_setstyle(c, gensym(name));
    for (const char *name : kPlainColours)
        class_attr_setstyle(c, gensym(name));
    for (const char *name : kPaintColours)
        class_attr_setstyle(c, gensym(name));
}

} // namespace

qorclass *style_class() { return g_style; }

// False for every object until the class exists, so it can be asked during start-up.
bool is_style(object *x) { return x && g_style && object_class(x) == g_style; }

// A second call does nothing. g_style is set last, so style_class and is_style do not show a class
// still lacking attributes or methods; if class_new fails it stays null and a later call tries
// again.
void style_class_make() {
    if (g_style)
        return;
    qorclass *c = class_new("style", as_method(style_alloc), as_method(style_free),
                            sizeof(t_style), nullptr, ATOM_SYM, 0);
    if (!c)
        return;
    class_obexoffset_set(c, offsetof(t_style, obex));
    add_attributes(c);
    add_methods(c);
    make_values_styled(c);
    class_register(style_syms().nobox, c);
    g_style = c;
}

} // namespace qor

using namespace qor;

extern "C" {

// style_initclass itself calls this for the global style. It finds g_style already set by
// style_class_make, and so does not enter the start-up a second time.
t_style *style_new(symbol *name) {
    if (!g_style)
        style_initclass(); // a patcher made before the interface start-up
    if (!g_style)
        return nullptr;
    return static_cast<t_style *>(object_new(style_syms().nobox, style_syms().style, name));
}

// Stores under the attribute, then under a key, making the attribute's entry on its first value.
// The caller keeps ownership of what it passes and has to set the local flag itself.
void style_setvalueof(t_style *s, symbol *attrname, symbol *key, qlong argc, atom *argv) {
    if (!s || !attrname || argc < 0 || (argc > 0 && !argv))
        return;
    // A value of several atoms is kept as it is given, and the style owns
    // what it keeps: an object among them would be freed twice.
    for (qlong i = 0; argc > 1 && i < argc; ++i)
        if (atom_gettype(argv + i) == ATOM_OBJ) {
            object_error(&s->header, "style %s: a value of \"%s\" with an object among %ld atoms is ignored",
                         s->name ? s->name->name : "", attrname->name, long(argc));
            return;
        }
    // A single-valued style files everything under "default" and keeps the key only as its class
    // name: key "button" with multi 0 stores under "default" and sets classname to "button". A
    // multi style uses the key itself, or "default" when it is null.
    symbol *k = s->multi ? (key ? key : style_syms().dflt) : style_syms().dflt;
    if (!s->multi && key)
        s->classname = key;
    object *entry = nullptr;
    if (dictionary_getdictionary(s->values, attrname, &entry) != QERR_NONE || !entry) {
        entry = reinterpret_cast<object *>(dictionary_new());
        if (!entry || dictionary_appenddictionary(s->values, attrname, entry) != QERR_NONE)
            return;
    }
    auto *d = reinterpret_cast<dictionary *>(entry);
    // The style needs an object of its own, as style_free frees the dictionary that holds it. If
    // the clone fails, the earlier value stays.
    if (argc == 1 && atom_gettype(argv) == ATOM_OBJ && atom_getobj(argv)) {
        object *copy = static_cast<object *>(object_clone(atom_getobj(argv)));
        if (copy)
            dictionary_appendobject(d, k, copy);
        return;
    }
    if (argc == 1)
        dictionary_appendatom(d, k, argv);
    else
        dictionary_appendatoms(d, k, argc, argv);
}

// Looks in this style alone and does not climb to the parent; an error tells the caller that no
// value was found here.
qerr style_getvalueof(t_style *s, symbol *attrname, symbol *ownname, symbol *classname,
                      qlong *argc, atom **argv, object *asker) {
    if (!s || !attrname || !argc || !argv)
        return QERR_GENERIC;
    // The global style is let through without the flag, because its values come from the defaults
    // dictionary.
    if (s != style_getglobal() && !(inheritab_getflags(&s->header, attrname) & kInheritLocal))
        return QERR_GENERIC;
    qlong n = 0;
    atom *a = nullptr;
    if (!stored_atoms(s, attrname, classname, &n, &a) || n < 1)
        return QERR_GENERIC;
    if (n == 1 && atom_gettype(a) == ATOM_OBJ) {
        auto *fill = static_cast<dictionary *>(atom_getobj(a));
        // Room for exactly four atoms settles it as a request for the colour, before the asker's
        // attributes are consulted.
        if (*argc == 4 && *argv)
            return fill_color_out(fill, argc, argv);
        if (asks_for_fill(asker, attrname, ownname))
            return copy_out(1, a, argc, argv);
        *argc = 0;
        return fill_color_out(fill, argc, argv);
    }
    return copy_out(n, a, argc, argv);
}

// QERR_NONE with a null *parent means that a parent is named but was not found, so callers must
// test the pointer as well as the result.
qerr style_getparent(t_style *s, object *asker, object **parent) {
    if (!parent)
        return QERR_GENERIC;
    *parent = nullptr;
    if (!s || !s->parent || s->parent == style_syms().empty)
        return QERR_GENERIC;
    // "global" is a reserved name, answered directly and not looked up in the tables.
    if (s->parent == style_syms().global)
        *parent = &style_getglobal()->header;
    else if (t_style *found = style_lookup(asker ? asker : &s->header, s->parent))
        *parent = &found->header;
    return QERR_NONE;
}

// Answers with the style itself when it holds its own value and with null otherwise; the parent is
// not asked.
t_style *style_attrlookup(t_style *s, symbol *attrname) {
    if (!s || !attrname)
        return nullptr;
    return (inheritab_getflags(&s->header, attrname) & kInheritLocal) ? s : nullptr;
}

} // extern "C"
