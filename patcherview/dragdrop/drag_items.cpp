/*
** patcherview/dragdrop/drag_items.cpp
** The item classes of drags from outside: "filedrag" (a dragged file, its
** kind as drag role), "urldrag" (dragged text; "object:" and a name
** drags an object class) and "colordrag" (a colour with the name its
** source gives it). Each is made on first need.
*/
#include "patcherview/dragdrop/drag_items.h"

#include "core/classes/class_record.h"

#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/jgraphics.h"
#include "qor/object.h"
#include "qor/stringobj.h"
#include "qor/symbol.h"

#include <cstring>
#include <mutex>

namespace {

// Defines three small classes of dragged items and the functions that make them. Each maker first
// calls its class's init function, which registers the class once and stores the class pointer
// used for allocation and type checks. Every item carries a role, readable as the "dragrole"
// attribute, that tells a receiver what is being dragged. Symbol fields are filled with the empty
// symbol in place of null, so readers can use them unchecked.
struct t_filedrag {
    object ob;
    symbol *role;
    symbol *name;
    symbol *key;
};

// The string object in url belongs to the item and is released by urldrag_free(). objectname has a
// use only when the role is "object".
struct t_urldrag {
    object ob;
    symbol *role;
    stringobj *url;
    symbol *objectname;
};

struct t_colordrag {
    object ob;
    symbol *role;
    // Red, green, blue, alpha, in the order the "color" attribute exposes them.
    double color[4];
    symbol *key;
    symbol *label;
};

// Each pointer is null until its init function has run, so nothing may allocate from it before
// then.
qorclass *g_filedrag = nullptr;
qorclass *g_urldrag = nullptr;
qorclass *g_colordrag = nullptr;

symbol *or_empty(symbol *s) { return s ? s : gensym(""); }

// Runs through object_new() with the three arguments in the order filedrag_new() passes them. The
// kind of the file becomes the drag role.
void *filedrag_make(symbol *key, symbol *name, symbol *kind) {
    auto *x = static_cast<t_filedrag *>(object_alloc(g_filedrag));
    if (!x)
        return nullptr;
    x->key = or_empty(key);
    x->name = or_empty(name);
    x->role = or_empty(kind);
    return x;
}

void filedrag_getname(t_filedrag *x, symbol **name) {
    if (name)
        *name = x->name;
}

// Lets a drop replace the full path with a shorter name after the item has been made.
void filedrag_setname(t_filedrag *x, symbol *name) { x->name = or_empty(name); }

void urldrag_free(t_urldrag *x) {
    if (x->url)
        object_free(x->url);
    x->url = nullptr;
}

// Only text that names an object class has a name to give; for other text the caller gets the
// empty symbol and must read the text itself.
void urldrag_getname(t_urldrag *x, symbol **name) {
    if (name)
        *name = x->role == gensym("object") ? x->objectname : gensym("");
}

// ATOM_CANT marks a method that takes raw C arguments, here symbol pointers, so it cannot be
// called with a list of atoms.
void add_cant(qorclass *c, method m, const char *name) { class_addmethod(c, m, name, ATOM_CANT, 0); }

void add_role(qorclass *c, size_t offset) {
    class_addattr(c, attr_offset_new(gensym("dragrole"), gensym("symbol"), 0, nullptr, nullptr,
                                     qlong(offset)));
}

} // namespace

namespace qor {

object *urldrag_new(const char *text) {
    urldrag_initclass();
    auto *x = static_cast<t_urldrag *>(object_alloc(g_urldrag));
    if (!x)
        return nullptr;
    if (!text)
        text = "";
    x->url = string_new(text);
    // The prefix is 7 characters long and case counts: "object:foo" gets role "object" and
    // objectname "foo", while "foo" gets role "url". In both cases url keeps the whole text,
    // prefix included.
    if (std::strncmp(text, "object:", 7) == 0) {
        x->role = gensym("object");
        x->objectname = gensym(text + 7);
    } else {
        x->role = gensym("url");
        x->objectname = gensym("");
    }
    return &x->ob;
}

const char *urldrag_text(object *o) {
    // The class must match before the cast. The test of g_urldrag keeps a null class from counting
    // as a match before the class is registered.
    if (!o || object_class(o) != g_urldrag || !g_urldrag)
        return nullptr;
    auto *x = reinterpret_cast<t_urldrag *>(o);
    return x->url ? string_getptr(x->url) : "";
}

object *colordrag_new(symbol *key, symbol *label, double red, double green, double blue,
                      double alpha) {
    colordrag_initclass();
    auto *x = static_cast<t_colordrag *>(object_alloc(g_colordrag));
    if (!x)
        return nullptr;
    // Components are stored as given, without clamping to the range 0 to 1.
    x->role = gensym("color");
    x->color[0] = red;
    x->color[1] = green;
    x->color[2] = blue;
    x->color[3] = alpha;
    x->key = or_empty(key);
    x->label = or_empty(label);
    return &x->ob;
}

object *filedrag_new(symbol *key, symbol *name, symbol *kind) {
    filedrag_initclass();
    // Made by class name, since this class has a constructor; the other two have none and are
    // allocated directly by their makers.
    return static_cast<object *>(object_new(gensym("nobox"), gensym("filedrag"), key, name, kind));
}

} // namespace qor

extern "C" {

void filedrag_initclass(void) {
    static std::once_flag once;
    // Later calls return at once, and a call from another thread waits until the first has
    // finished, so the class pointer is set whenever this function returns.
    std::call_once(once, [] {
        qorclass *c = class_new("filedrag", qor::as_method(filedrag_make), nullptr,
                                sizeof(t_filedrag), nullptr, ATOM_CANT, 0);
        add_role(c, offsetof(t_filedrag, role));
        add_cant(c, qor::as_method(filedrag_getname), "getname");
        add_cant(c, qor::as_method(filedrag_setname), "setname");
        class_register(gensym("nobox"), c);
        g_filedrag = c;
    });
}

void urldrag_initclass(void) {
    static std::once_flag once;
    std::call_once(once, [] {
        qorclass *c = class_new("urldrag", nullptr, qor::as_method(urldrag_free),
                                sizeof(t_urldrag), nullptr, ATOM_CANT, 0);
        add_role(c, offsetof(t_urldrag, role));
        class_addattr(c, attr_offset_new(gensym("url"), gensym("object"), 0, nullptr, nullptr,
                                         offsetof(t_urldrag, url)));
        add_cant(c, qor::as_method(urldrag_getname), "getname");
        class_register(gensym("nobox"), c);
        g_urldrag = c;
    });
}

void colordrag_initclass(void) {
    static std::once_flag once;
    std::call_once(once, [] {
        qorclass *c = class_new("colordrag", nullptr, nullptr, sizeof(t_colordrag), nullptr,
                                ATOM_CANT, 0);
        add_role(c, offsetof(t_colordrag, role));
        // The array attribute covers all four doubles from the offset of color, so the field must
        // stay four adjacent doubles.
        class_addattr(c, attr_offset_array_new(gensym("color"), gensym("float64"), 4, 0, nullptr,
                                               qor::as_method(jgraphics_attr_setrgba), 0,
                                               offsetof(t_colordrag, color)));
        class_attr_addattr_parse(c, gensym("color"), gensym("paint"), gensym("long"), 0, "1");
        class_addattr(c, attr_offset_new(gensym("label"), gensym("symbol"), 0, nullptr, nullptr,
                                         offsetof(t_colordrag, label)));
        class_register(gensym("nobox"), c);
        g_colordrag = c;
    });
}

} // extern "C"
