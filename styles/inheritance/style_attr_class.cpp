/*
** styles/inheritance/style_attr_class.cpp
** What a class gains to take part in styles: the "style" and
** "parentstyle" attributes, and the messages the style search and the
** user send to a styled object ("style_attrlookup", "style_getparent",
** "dumpstyle", "dumpcolors").
*/
#include "styles/inheritance/style_record.h"

#include "qor/symbol.h"

#include "boxes/base/jbox_rects.h"
#include "boxes/layers/box_layer.h"
#include "core/classes/class_record.h"
#include "patcher/attributes/patcher_attributes.h"
#include "patcher/patcher_modernui.h"
#include "patcher/patchers/patcher_record.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/sysfile.h"
#include "qor/sysmem.h"

#include <cstring>
#include <string>

namespace qor {
namespace {

// Gives the empty symbol both when the lookup fails and when a null symbol is stored, so callers
// compare the result with style_syms().empty and need no null test.
symbol *named_style(object *x) {
    symbol *s = nullptr;
    if (object_obex_lookupsym(x, style_syms().style, &s) != QERR_NONE || !s)
        return style_syms().empty;
    return s;
}

// Shared by the two symbol getters below: atom_alloc provides the array behind argv, then the
// single atom is filled and the count set to 1.
qerr one_symbol(qlong *argc, atom **argv, symbol *s) {
    if (!argc || !argv || atom_alloc(argc, argv, nullptr) != QERR_NONE)
        return QERR_OUTOFMEM;
    atom_setsym(*argv, s);
    *argc = 1;
    return QERR_NONE;
}

qerr style_get(object *x, object *, qlong *argc, atom **argv) {
    return one_symbol(argc, argv, named_style(x));
}

// Works the parent out on each read from the style name. No style gives the empty symbol, a name
// that resolves gives that style's parent, and a name with no style behind it gives the name
// itself.
qerr parentstyle_get(object *x, object *, qlong *argc, atom **argv) {
    symbol *name = named_style(x);
    symbol *out = style_syms().empty;
    if (name != style_syms().empty) {
        t_style *s = style_lookup(x, name);
        out = s ? s->parent : name;
    }
    return one_symbol(argc, argv, out);
}

void notify_attr(object *x, symbol *name) {
    if (object *attr = object_attr_get(x, name))
        object_notify(x, style_syms().attr_modified, attr);
}

// Boxes can inherit values through the patcher, so a change of the patcher's style reaches them
// although none of their own attributes was set. Each layer is invalidated before its box is
// redrawn, so the redraw does not reuse the old drawing.
void refresh_patcher_boxes(object *patcher) {
    for (object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b)) {
        jbox_invalidate_layer(b, nullptr, nullptr);
        jbox_redraw(reinterpret_cast<jbox *>(b));
    }
    jpatcher_updatelines(patcher);
}

qerr style_set(object *x, object *, qlong argc, atom *argv) {
    symbol *name = argc > 0 ? atom_getsym(argv) : style_syms().empty;
    if (!name)
        name = style_syms().empty;
    // Clearing the style of an object that has none is no change, so it ends here without touching
    // flags, notifying or redrawing.
    if (name == style_syms().empty && named_style(x) == style_syms().empty)
        return QERR_NONE;
    // The name is checked before anything is stored, so a refused name leaves the old style in
    // place.
    if (!style_name_ok(name, "style", x))
        return QERR_BADARG;
    // For boxes, the two font calls bracket the change. The first must run before the new name is
    // stored, while inherited font attributes still come from the old style.
    const bool box = class_is_box(object_class(x));
    if (box)
        jbox_prepareforfontchanges(x);
    object_obex_storesym(x, style_syms().style, name);
    // Choosing a style that resolves gives up the object's own values: every style attribute is
    // set back to inherited, so that the new style shows. A name that does not resolve, or
    // clearing the style, leaves those values alone.
    if (style_lookup(x, name)) {
        qlong count = 0;
        symbol **names = nullptr;
        object_attr_getstylenames(x, &count, &names);
        for (qlong i = 0; i < count; ++i)
            object_attr_setinherited(x, names[i], 1, 1);
        // The array from object_attr_getstylenames belongs to the caller.
        sysmem_freeptr(names);
    }
    // The style name itself is marked as the object's own value, after the loop has dealt with the
    // attributes that depend on it.
    inheritab_setflag(x, style_syms().style, kInheritLocal, 0);
    notify_attr(x, style_syms().style);
    if (box)
        jbox_updatesizeafterfontchanges(x);
    if (object_classname(x) == style_syms().jpatcher)
        refresh_patcher_boxes(x);
    return QERR_NONE;
}

// Answers who supplies the attribute: the object when the value is its own, otherwise the record
// of its named style. It does not check that the style has a value for the attribute, nor follow
// the style's parents. An attribute flagged as own but absent from the object gives null.
void *object_attrlookup(object *x, symbol *attrname) {
    if (inheritab_getflags(x, attrname) & kInheritLocal)
        return object_attr_get(x, attrname) ? x : nullptr;
    return style_lookup(x, named_style(x));
}

// An object's next source of values is whatever is stored under its patcher key. Without one, the
// output stays null and the error return ends the style search.
intptr_t object_getparent(object *x, object *, object **out) {
    void *p = nullptr;
    *out = nullptr;
    if (object_obex_lookup(x, style_syms().patcher_key, &p) != QERR_NONE || !p)
        return QERR_GENERIC;
    *out = static_cast<object *>(p);
    return QERR_NONE;
}

// A patcher does not go on to an enclosing patcher. Its override style comes first if it has one,
// otherwise the global style, where the search ends because that style answers for every
// attribute.
intptr_t patcher_getparent(object *x, object *, object **out) {
    jpatcher *p = qor::patcher_record(x);
    *out = p && p->p_styleoverride ? p->p_styleoverride : &style_getglobal()->header;
    return QERR_NONE;
}

void dumpstyle(object *x) {
    if (t_style *s = style_lookup(x, named_style(x)))
        style_dump(&s->header);
}

// One line of class name and the colour attributes' names or labels.
std::string colour_line(object *box, symbol *const *names, qlong count, bool labels) {
    std::string line = object_classname(box)->name;
    for (qlong i = 0; i < count; ++i) {
        // The comma is added before the label is looked for, so an attribute without a label
        // leaves an empty field instead of dropping out. Class "button" with "bgcolor" and
        // "color", only the second labelled "Color", gives "button,,Color".
        line += ',';
        if (!labels) {
            line += names[i]->name;
        } else if (object_attr_attr_get(box, names[i], gensym("label"))) {
            symbol *label = object_attr_attr_getsym(box, names[i], gensym("label"));
            line += label ? label->name : "";
        }
    }
    return line;
}

constexpr uint32_t kTextType = 0x54455854;

// A single name inside the default folder, never a path.
bool plain_file_name(const char *name) {
    // For example, "colors.txt" passes, while "../colors.txt" fails on the slash,
    // "disk:colors.txt" on the colon, and an empty name on the first test.
    return *name && std::strcmp(name, ".") && std::strcmp(name, "..") && !std::strchr(name, '/') &&
           !std::strchr(name, '\\') && !std::strchr(name, ':');
}

void write_lines(object *x, const char *file, const std::string &text) {
    filehandle fh = nullptr;
    if (path_createsysfile(file, path_getdefault(), kTextType, &fh) != QERR_NONE) {
        object_error(x, "dumpcolors: cannot create \"%s\"", file);
        return;
    }
    qlong n = static_cast<qlong>(text.size());
    if (sysfile_write(fh, &n, text.data()) != QERR_NONE)
        object_error(x, "dumpcolors: cannot write \"%s\"", file);
    // Reached after a failed write as well, so an opened file is closed either way.
    sysfile_close(fh);
}

// Writes two lines per box, attribute names and then labels, for the whole patcher that x belongs
// to. With a file name the lines are gathered and written in one go at the end; without one they
// are posted as they are made.
void dumpcolors(object *x, symbol *file) {
    const bool to_file = file && file != style_syms().empty;
    if (to_file && !plain_file_name(file->name)) {
        object_error(x, "dumpcolors: \"%s\" is not a plain file name", file->name);
        return;
    }
    object *patcher = style_context(x);
    if (!patcher)
        return;
    std::string text;
    for (object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b)) {
        qlong count = 0;
        symbol **names = nullptr;
        object_attr_getnames(b, &count, &names);
        if (names)
            symbolarray_sort(count, names);
        symbol *kept[100];
        qlong nkept = 0;
        // The bound protects the fixed array: colours after the first 100 in the sorted list are
        // left out. Only attributes whose "style" property is "rgba" count as colours.
        for (qlong i = 0; i < count && nkept < 100; ++i)
            if (object_attr_attr_getsym(b, names[i], style_syms().style) == gensym("rgba"))
                kept[nkept++] = names[i];
        // The array can go before the lines are built, because kept holds the symbol pointers
        // themselves and symbols are not freed with it.
        sysmem_freeptr(names);
        const std::string a = colour_line(b, kept, nkept, false);
        const std::string l = colour_line(b, kept, nkept, true);
        if (to_file) {
            text += a + "\n" + l + "\n";
        } else {
            post("%s", a.c_str());
            post("%s", l.c_str());
        }
    }
    if (to_file)
        write_lines(x, file->name, text);
}

symbol *alias_target(object *x, object *attr) {
    return object_attr_attr_getsym(x, reinterpret_cast<qorattr *>(attr)->a_name,
                                   gensym("stylealias"));
}

// An alias stores nothing of its own; reading it reads the target attribute through that
// attribute's own getter.
qerr alias_get(object *x, object *attr, qlong *argc, atom **argv) {
    symbol *target = alias_target(x, attr);
    if (!target)
        return QERR_GENERIC;
    return object_attr_getvalueof(x, target, argc, argv);
}

// A legacy alias yields to the fill of a modern document when asked to.
qerr alias_set(object *x, object *attr, qlong argc, atom *argv) {
    symbol *name = reinterpret_cast<qorattr *>(attr)->a_name;
    symbol *target = alias_target(x, attr);
    if (!target)
        return QERR_GENERIC;
    // All three conditions must hold for the write to be dropped, and it is then reported as a
    // success. If any one fails, the value goes to the target.
    if (object_attr_attr_getlong(x, name, gensym("aliaslegacy")) &&
        jpatcher_dictionary_modernui(nullptr) > 0 &&
        object_attr_attr_getlong(x, name, gensym("setlegacyonly")))
        return QERR_NONE;
    return object_attr_setvalueof(x, target, argc, argv);
}

void add_attr_attr(qorclass *c, symbol *attr, const char *prop, const char *value) {
    atom a;
    atom_setsym(&a, gensym(value));
    class_attr_addattr_atoms(c, attr, gensym(prop), gensym("symbol"), 0, 1, &a);
}

} // namespace
} // namespace qor

using namespace qor;

extern "C" {

qerr class_addstyleattr(qorclass *c) {
    if (!c)
        return QERR_BADARG;
    symbol *sym = gensym("symbol");
    object *style = attribute_new(style_syms().style, sym, 0, as_method(style_get),
                                  as_method(style_set));
    object *parent = attribute_new(style_syms().parentstyle, sym, 0x302,
                                   as_method(parentstyle_get), nullptr);
    // Both attributes are created before either is added, so a failure here leaves the class
    // without a half-finished pair.
    if (!style || !parent)
        return QERR_OUTOFMEM;
    // The properties below are attached by attribute name, so the attributes have to be in the
    // class first.
    class_addattr(c, style);
    class_addattr(c, parent);
    atom one, empty;
    atom_setlong(&one, 1);
    atom_setsym(&empty, style_syms().empty);
    add_attr_attr(c, style_syms().style, "style", "style");
    class_attr_addattr_atoms(c, style_syms().style, gensym("paint"), gensym("long"), 0, 1, &one);
    add_attr_attr(c, style_syms().style, "label", "Style");
    add_attr_attr(c, style_syms().style, "category", "Appearance");
    class_attr_addattr_atoms(c, style_syms().style, gensym("save"), gensym("long"), 0, 1, &one);
    class_attr_addattr_atoms(c, style_syms().style, gensym("default"), sym, 0, 1, &empty);
    add_attr_attr(c, style_syms().parentstyle, "category", "Appearance");
    class_attr_addattr_atoms(c, style_syms().parentstyle, gensym("paint"), gensym("long"), 0, 1,
                             &one);
    add_attr_attr(c, style_syms().parentstyle, "label", "Parent Style");
    // Only the patcher class gets the lookup that leads to the global style; other classes get the
    // one that leads to their patcher. ATOM_CANT keeps both lookup methods out of reach of typed
    // messages.
    const bool patcher = class_nameget(c) == style_syms().jpatcher;
    class_addmethod(c, as_method(dumpcolors), "dumpcolors", ATOM_DEFSYM, 0);
    class_addmethod(c, as_method(dumpstyle), "dumpstyle", 0);
    class_addmethod(c, as_method(object_attrlookup), "style_attrlookup", ATOM_CANT, 0);
    class_addmethod(c, as_method(patcher ? patcher_getparent : object_getparent),
                    "style_getparent", ATOM_CANT, 0);
    return QERR_NONE;
}

qerr class_attr_style_alias(qorclass *c, symbol *stylename, symbol *aliasname, qlong legacy) {
    if (!c || !stylename || !aliasname)
        return QERR_BADARG;
    object *alias = attribute_new(aliasname, gensym("atom"), 0, as_method(alias_get),
                                  as_method(alias_set));
    if (!alias || class_addattr(c, alias) != QERR_NONE)
        return QERR_GENERIC;
    // The target's name is kept as a property of the alias, which is where alias_get and alias_set
    // find it on each call. It is attached only after class_addattr has succeeded.
    atom a;
    atom_setsym(&a, stylename);
    class_attr_addattr_atoms(c, aliasname, gensym("stylealias"), gensym("symbol"), 0, 1, &a);
    if (legacy) {
        atom_setlong(&a, 1);
        class_attr_addattr_atoms(c, aliasname, gensym("aliaslegacy"), gensym("long"), 0, 1, &a);
    }
    return QERR_NONE;
}

// Goes through the attribute setter, so a style read from a dictionary gets the same name check,
// flags and notification as one set by the user. As a style that resolves resets the style
// attributes to inherited, values the object is to keep for itself must be set after this call.
void object_attr_style_process(object *x, dictionary *d) {
    symbol *s = nullptr;
    if (!x || !d || !object_attr_get(x, style_syms().style))
        return;
    if (dictionary_getsym(d, style_syms().style, &s) == QERR_NONE && s)
        object_attr_setsym(x, style_syms().style, s);
}

} // extern "C"
