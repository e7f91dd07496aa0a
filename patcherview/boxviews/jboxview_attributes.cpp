/*
** patcherview/boxviews/jboxview_attributes.cpp
** The eight attributes a box-view record adds to its box: stored in the
** record, reached through the box's extension, bytes kept 0 or 1 except
** the background mode, the offset only as a pair.
*/
#include "patcherview/boxviews/jboxview_internal.h"

#include "boxes/base/box_record.h"
#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/translation.h"

#include <string>

namespace qor {
namespace {

// Adds the box-view attributes to a box and answers reads and writes of them from the box's
// jboxview record. A row of k_bytes ties a byte attribute's name to its field, and the row number
// picks the byte_get and byte_set instance that serves it. The offset has its own two methods,
// because it is a pair of doubles and a change must reach the contained views. The methods receive
// the box, so they look the record up on each call and cope with a box that has none.
// jboxview_add_containedviewattrs needs a record whose box and visibility are already set, since
// it reads both.
struct ByteAttr {
    const char *name;
    char jboxview::*field;
    bool raw; // stored as given, else as 0 or 1
};

// Indexed as the getter and setter templates below.
constexpr ByteAttr k_bytes[] = {
    {"viewvisibility", &jboxview::viewvisibility, false},
    {"lockeddragscroll", &jboxview::lockeddragscroll, false},
    {"clickthrough", &jboxview::clickthrough, false},
    {"enablehscroll", &jboxview::enablehscroll, false},
    {"enablevscroll", &jboxview::enablevscroll, false},
    {"bgmode", &jboxview::bgmode, true},
    {"border", &jboxview::border, false},
};

template <int I> qerr byte_get(object *box, object *, qlong *argc, atom **argv) {
    jboxview *x = jbox_get_jboxview(box);
    char alloc = 0;
    if (!x || !argc || !argv || atom_alloc(argc, argv, &alloc) != QERR_NONE)
        return QERR_GENERIC;
    atom_setlong(*argv, x->*(k_bytes[I].field));
    return QERR_NONE;
}

// A call without a value, or on a box without a record, leaves the field as it was and still
// answers QERR_NONE. Only the record changes here; no contained view is told.
template <int I> qerr byte_set(object *box, object *, qlong argc, atom *argv) {
    jboxview *x = jbox_get_jboxview(box);
    if (!x || argc < 1 || !argv)
        return QERR_NONE;
    const qlong v = atom_getlong(argv);
    // The flags compare before narrowing: 256 becomes 1, where a plain cast to char would give 0.
    // A raw field keeps its number, so a background mode of 2 stays 2.
    x->*(k_bytes[I].field) = k_bytes[I].raw ? char(v) : char(v != 0);
    return QERR_NONE;
}

qerr offset_get(object *box, object *, qlong *argc, atom **argv) {
    jboxview *x = jbox_get_jboxview(box);
    char alloc = 0;
    if (!x || !argc || !argv || atom_alloc_array(2, argc, argv, &alloc) != QERR_NONE)
        return QERR_GENERIC;
    atom_setfloat(*argv, x->offset[0]);
    atom_setfloat(*argv + 1, x->offset[1]);
    return QERR_NONE;
}

void tell_offset(object *contained, void *data) {
    contained_updateoffset(contained, static_cast<jboxview *>(data));
}

// Takes exactly two numbers; with one or three the old pair stays and no contained view hears of
// it.
qerr offset_set(object *box, object *, qlong argc, atom *argv) {
    jboxview *x = jbox_get_jboxview(box);
    if (!x || argc != 2 || !argv)
        return QERR_NONE;
    x->offset[0] = atom_getfloat(argv);
    x->offset[1] = atom_getfloat(argv + 1);
    // Both halves must be stored by now, because tell_offset reads the pair back from the record.
    contained_views_each(x->views, tell_offset, x);
    return QERR_NONE;
}

using Getter = qerr (*)(object *, object *, qlong *, atom **);
using Setter = qerr (*)(object *, object *, qlong, atom *);

template <int... I> void byte_methods(std::integer_sequence<int, I...>, Getter *g, Setter *s) {
    ((g[I] = byte_get<I>, s[I] = byte_set<I>), ...);
}

// Compares the text, not the pointer. add_byte uses the answer as an array index directly, so the
// names it is given must match a row of k_bytes.
int byte_index(const char *name) {
    for (int i = 0; i < int(std::size(k_bytes)); i++)
        if (std::string(k_bytes[i].name) == name)
            return i;
    return -1;
}

void prop(object *box, symbol *name, const char *key, const char *type, const char *text) {
    object_attr_addattr_parse(box, name, gensym(key), gensym(type), 0, text);
}

// The quotes go on after translation, so that a label of several words, such as "Show View in
// Patcher", parses as one symbol.
std::string quoted(const char *english) { return std::string("\"") + str_tr(english) + "\""; }

// The box takes the attribute over when object_addattr succeeds; after a failure it is still ours
// and is freed here.
void add(object *box, symbol *name, const char *type, method get, method set) {
    object *attr = attribute_new(name, gensym(type), 0, get, set);
    if (attr && object_addattr(box, attr) != QERR_NONE)
        object_free(attr);
}

// The look of one of the eight, as the inspector shows it.
void describe(object *box, symbol *name, const char *category, const char *label,
              const char *style) {
    prop(box, name, "save", "long", "1");
    prop(box, name, "category", "symbol", quoted(category).c_str());
    prop(box, name, "label", "symbol", quoted(label).c_str());
    if (style)
        prop(box, name, "style", "symbol", style);
}

void add_byte(object *box, const char *name, const char *category, const char *label,
              const char *style, const char *def) {
    static Getter getters[std::size(k_bytes)];
    static Setter setters[std::size(k_bytes)];
    // The method arrays are the same for all boxes, so the first call fills them and later calls
    // only read them.
    static bool made = [] {
        byte_methods(std::make_integer_sequence<int, int(std::size(k_bytes))>(), getters,
                     setters);
        return true;
    }();
    (void)made;
    const int i = byte_index(name);
    symbol *n = gensym(name);
    add(box, n, "char", as_method(getters[i]), as_method(setters[i]));
    describe(box, n, category, label, style);
    prop(box, n, "default", "long", def);
}

} // namespace

void jboxview_add_containedviewattrs(jboxview *x) {
    object *box = x->box;
    const bool vst = jbox_containsvsttilde(box) != 0;
    const bool embedded = jbox_containsbpatcher(box) != 0;
    // The default of viewvisibility is the value the record holds at this moment, not a constant.
    const std::string visible = std::to_string(int(x->viewvisibility));
    add_byte(box, "viewvisibility", "Appearance",
             vst ? "Show Controls in Patcher" : "Show View in Patcher", "onoff", visible.c_str());
    // The attribute is hidden but still added, so its getter and setter keep working by name.
    if (embedded)
        object_attr_setinvisible(box, gensym("viewvisibility"), 1);
    symbol *offset = gensym("offset");
    add(box, offset, "float64", as_method(offset_get), as_method(offset_set));
    describe(box, offset, "Appearance", "Offset", nullptr);
    prop(box, offset, "default", "float64", "0. 0.");
    add_byte(box, "clickthrough", "Behavior", "Click-through", "onoff", "0");
    if (vst)
        object_attr_setinvisible(box, gensym("clickthrough"), 1);
    // A box for which jbox_containsvsttilde answers yes goes without these three and ends with
    // five attributes, not eight.
    if (!vst) {
        add_byte(box, "lockeddragscroll", "Behavior", "Enable Drag-Scrolling when Locked",
                 "onoff", "0");
        add_byte(box, "enablehscroll", "Behavior", "Enable Horizontal Scrollbar", "onoff", "0");
        add_byte(box, "enablevscroll", "Behavior", "Enable Vertical Scrollbar", "onoff", "0");
    }
    add_byte(box, "bgmode", "Appearance", "Background Mode", "enumindex",
             jbox_containsqortilde(box) ? "1" : "0");
    // The order of these words is the stored number: 0 is transparent, 1 the patcher's colour, 2
    // the override that jboxview_notifybgcolor tests for.
    const std::string words = quoted("Transparent") + " " + quoted("Patcher Background Color") +
                              " " + quoted("Override Background Color");
    prop(box, gensym("bgmode"), "enumvals", "symbol", words.c_str());
    if (vst)
        object_attr_setinvisible(box, gensym("bgmode"), 1);
    add_byte(box, "border", "Appearance", "Border", "onoff", "0");
}

} // namespace qor
