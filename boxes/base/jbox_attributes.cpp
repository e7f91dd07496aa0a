/*
** boxes/base/jbox_attributes.cpp
** The attributes every box class gets from jbox_initclass, in their fixed
** order, with their access, the attribute-attributes the inspector and
** the document read, and the variations the class flags ask for. All are
** marked "jboxattr" and kept from the generic dictionary pass: jbox_new
** applies them itself, in its own order.
*/
#include "boxes/base/box_accessors.h"
#include "boxes/base/box_record.h"
#include "boxes/base/boxes_hooks.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/symbol.h"
#include "qor/translation.h"

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace {

using qor::BoxAccessor;

// The access sets differ in whom they stop: the plain flags bind code as well, those with USER
// only the user.
constexpr qlong NORMAL = 0;
// For the combined rect, position and size, which have no getter to call.
constexpr qlong WRITEONLY = ATTR_FLAG_NOGET | ATTR_FLAG_USER_NOGET;
// The user may look at the value but nobody can change it. box_attribute_new sees ATTR_FLAG_NOSET
// and installs a setter that does nothing.
constexpr qlong READONLY = ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET;
// Lacks ATTR_FLAG_NOGET, so code can still read what the user doesn't see.
constexpr qlong READONLY_HIDDEN = ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOGET | ATTR_FLAG_USER_NOSET;
// Closed to the user in both directions, open to code: neither NOGET nor NOSET is in it, so the
// real setter stays in place.
constexpr qlong INTERNAL = ATTR_FLAG_USER_NOGET | ATTR_FLAG_USER_NOSET;

// When an attribute is added: always, or under one of these class flags.
constexpr qlong ALWAYS = 0;
// Either flag alone brings in the font rows, because the test in add_attributes asks for any
// common bit and not for all of them.
constexpr qlong FONTS = JBOX_TEXTFIELD | JBOX_FONTATTR;

// One attribute as data. The order of the rows is the order of registration and also what
// box_attribute_order hands out, so moving a row changes both.
struct AttributeRow {
    const char *name;
    // Also the type in which "min" and "default" are parsed, so those values must be written to
    // suit it: "10. 10." for a float64 pair.
    const char *type;
    // One of the access sets above; add_attributes adds ATTR_FLAG_NODICTIONARY to it and may
    // replace it for "ignoreclick".
    qlong access;
    // ALWAYS is 0 and shares no bit with any flags, which is why it needs a test of its own.
    qlong when;
    BoxAccessor accessor;
    // "key=value" items separated by ';'; a key alone means 1.
    const char *props;
};

// The one table: order, access and properties.
const AttributeRow g_attributes[] = {
    {"rect", "float64", WRITEONLY, ALWAYS, BoxAccessor::rect, ""},
    {"presentation_rect", "float64", NORMAL, ALWAYS, BoxAccessor::presentation_rect,
     "style=rect;label=Presentation Rectangle;category=Appearance;default=0. 0. 0. 0."},
    {"patching_rect", "float64", NORMAL, ALWAYS, BoxAccessor::patching_rect,
     "save;style=rect;label=Patching Rectangle;category=Appearance"},
    {"position", "float64", WRITEONLY, ALWAYS, BoxAccessor::position, ""},
    {"presentation_position", "float64", NORMAL, ALWAYS, BoxAccessor::presentation_position,
     "alias=presentation_rect"},
    {"patching_position", "float64", NORMAL, ALWAYS, BoxAccessor::patching_position,
     "alias=patching_rect"},
    {"size", "float64", WRITEONLY, ALWAYS, BoxAccessor::size, ""},
    {"presentation_size", "float64", NORMAL, ALWAYS, BoxAccessor::presentation_size,
     "alias=presentation_rect"},
    {"patching_size", "float64", NORMAL, ALWAYS, BoxAccessor::patching_size,
     "alias=patching_rect;min=10. 10."},
    {"qorclass", "symbol", READONLY_HIDDEN, ALWAYS, BoxAccessor::qorclass, "invisible"},
    {"object", "object", READONLY_HIDDEN, ALWAYS, BoxAccessor::object, "invisible"},
    {"patcher", "object", READONLY_HIDDEN, ALWAYS, BoxAccessor::patcher, "invisible"},
    {"hidden", "char", NORMAL, ALWAYS, BoxAccessor::hidden,
     "save;style=onoff;label=Hide on Lock;category=Appearance;default=0"},
    {"fontname", "symbol", NORMAL, FONTS, BoxAccessor::fontname,
     "save;paint;style=font;label=Font Name;category=Font"},
    {"fontface", "char", NORMAL, FONTS, BoxAccessor::fontface,
     "save;paint;style=enumindex;enumvals=regular,bold,italic,bold italic;label=Font "
     "Style;category=Font"},
    {"fontsize", "float64", NORMAL, FONTS, BoxAccessor::fontsize,
     "save;paint;style=enum;enumnums=8 9 10 11 12 13 14 16 18 20 24 30 36 48 64 72;label=Font "
     "Size;category=Font"},
    {"textcolor", "float64", NORMAL, FONTS, BoxAccessor::textcolor,
     "style=rgba;label=Text Color;category=Color;paint;save"},
    {"boxatoms", "atom", READONLY, FONTS, BoxAccessor::boxatoms, "invisible"},
    {"textjustification", "char", NORMAL, JBOX_TEXTJUSTIFICATIONATTR,
     BoxAccessor::textjustification,
     "save;paint;style=enumindex;enumvals=left,center,right;label=Text "
     "Justification;category=Font"},
    {"hint", "symbol", NORMAL, ALWAYS, BoxAccessor::hint,
     "style=text_large_onesymbol;label=Hint;category=Description"},
    {"color", "float64", NORMAL, JBOX_COLOR, BoxAccessor::color,
     "save;style=rgba;label=Color;category=Color"},
    {"nextobject", "object", READONLY_HIDDEN, ALWAYS, BoxAccessor::nextobject, "invisible"},
    {"prevobject", "object", READONLY_HIDDEN, ALWAYS, BoxAccessor::prevobject, "invisible"},
    {"varname", "symbol", NORMAL, ALWAYS, BoxAccessor::varname,
     "style=filtertext;label=Scripting Name;filterval=.:;category=Name;unique"},
    {"id", "symbol", READONLY_HIDDEN, ALWAYS, BoxAccessor::id,
     "invisible;save;style=text;label=Object ID"},
    {"canhilite", "char", READONLY_HIDDEN, ALWAYS, BoxAccessor::canhilite, "invisible"},
    {"background", "char", NORMAL, ALWAYS, BoxAccessor::background,
     "save;style=onoff;label=Include in Background;category=Appearance;default=0"},
    {"ignoreclick", "char", NORMAL, ALWAYS, BoxAccessor::ignoreclick,
     "save;style=onoff;label=Ignore Click;category=Behavior;default=0"},
    {"qorfilename", "symbol", READONLY_HIDDEN, ALWAYS, BoxAccessor::qorfilename, "invisible"},
    {"description", "symbol", READONLY_HIDDEN, ALWAYS, BoxAccessor::description, "invisible"},
    {"drawfirstin", "char", READONLY_HIDDEN, ALWAYS, BoxAccessor::drawfirstin, "invisible"},
    {"growy", "char", READONLY_HIDDEN, ALWAYS, BoxAccessor::growy, "invisible"},
    {"growboth", "char", READONLY_HIDDEN, ALWAYS, BoxAccessor::growboth, "invisible"},
    {"nogrow", "char", READONLY_HIDDEN, ALWAYS, BoxAccessor::nogrow, "invisible"},
    {"drawinlast", "char", READONLY_HIDDEN, ALWAYS, BoxAccessor::drawinlast, "invisible"},
    {"mousedragdelta", "char", INTERNAL, ALWAYS, BoxAccessor::mousedragdelta, "invisible"},
    {"textfield", "object", READONLY_HIDDEN, ALWAYS, BoxAccessor::textfield, "invisible"},
    {"opaque", "char", INTERNAL, ALWAYS, BoxAccessor::opaque, "invisible"},
    {"editactive", "char", INTERNAL, ALWAYS, BoxAccessor::editactive, "invisible"},
    {"useimagebuffer", "char", INTERNAL, ALWAYS, BoxAccessor::useimagebuffer, "invisible"},
    {"paintoverchildren", "char", INTERNAL, ALWAYS, BoxAccessor::paintoverchildren, "invisible"},
    {"prototypename", "symbol", INTERNAL, ALWAYS, BoxAccessor::prototypename, "invisible"},
    {"presentation", "char", NORMAL, ALWAYS, BoxAccessor::presentation,
     "save;style=onoff;label=Include in Presentation;category=Appearance;default=0"},
    {"droprole", "atom", READONLY_HIDDEN, ALWAYS, BoxAccessor::droprole, "invisible"},
    {"annotation", "symbol", NORMAL, ALWAYS, BoxAccessor::annotation,
     "style=text_large_onesymbol;label=Annotation;category=Description"},
    {"numinlets", "long", READONLY_HIDDEN, ALWAYS, BoxAccessor::numinlets, "save;invisible"},
    {"numoutlets", "long", READONLY_HIDDEN, ALWAYS, BoxAccessor::numoutlets, "save;invisible"},
    {"outlettype", "symbol", READONLY_HIDDEN, ALWAYS, BoxAccessor::outlettype, "save;invisible"},
    {"jspainterfile", "symbol", NORMAL, ALWAYS, BoxAccessor::jspainterfile,
     "paint;style=filename;label=JS Painter File;category=Appearance"},
};

// The vector is taken by value, so the call gets atoms it may write to without touching the
// caller's list.
void add_atoms(qorclass *c, symbol *attr, const char *prop, const char *type, std::vector<atom> v) {
    class_attr_addattr_atoms(c, attr, gensym(prop), gensym(type), 0, qlong(v.size()), v.data());
}

// Splits at commas only and keeps spaces: "regular,bold,italic,bold italic" gives four symbols,
// the last with its space. An empty list gives none, and a comma at the very end adds no empty
// item.
std::vector<atom> symbols(std::string_view list, bool translate) {
    std::vector<atom> out;
    while (!list.empty()) {
        const size_t comma = list.find(',');
        // Without a comma the position is npos, and substr then takes all that is left. The string
        // is needed because a view has no closing zero for gensym to stop at.
        const std::string item(list.substr(0, comma));
        atom a;
        atom_setsym(&a, translate ? gensym_tr(item.c_str()) : gensym(item.c_str()));
        out.push_back(a);
        // Must leave here: npos + 1 wraps round to 0, so the line below would remove nothing and
        // the loop would never end.
        if (comma == std::string_view::npos)
            break;
        list.remove_prefix(comma + 1);
    }
    return out;
}

// Turns one item into an attribute of the attribute. A key alone becomes the long 1. Labels,
// categories and enumvals are shown to people and so are translated; "style", "alias" and other
// keys keep their exact text. "enumnums" exists only in the table: its values are parsed as
// numbers, so 8 9 10 become three atoms, and stored under "enumvals".
void add_property(qorclass *c, const AttributeRow &row, std::string_view key,
                  std::string_view value, bool given) {
    symbol *attr = gensym(row.name);
    // Copies, since both views point into the middle of the row's text and would run on into the
    // next item if read as C strings.
    const std::string k(key), v(value);
    if (!given)
        class_attr_addattr_parse(c, attr, gensym(k.c_str()), gensym("long"), 0, "1");
    else if (k == "label" || k == "category")
        add_atoms(c, attr, k.c_str(), "symbol", symbols(value, true));
    else if (k == "enumvals")
        add_atoms(c, attr, "enumvals", "atom", symbols(value, true));
    else if (k == "enumnums")
        class_attr_addattr_parse(c, attr, gensym("enumvals"), gensym("atom"), 0, v.c_str());
    else if (k == "min" || k == "default")
        class_attr_addattr_parse(c, attr, gensym(k.c_str()), gensym(row.type), 0, v.c_str());
    else
        add_atoms(c, attr, k.c_str(), "symbol", symbols(value, false));
}

// For "save;style=onoff;default=0" this adds save as 1, style as the symbol onoff and default as 0
// in the row's type. A semicolon can't be part of a value, as it ends the item.
void add_properties(qorclass *c, const AttributeRow &row) {
    std::string_view rest = row.props;
    while (!rest.empty()) {
        const size_t end = rest.find(';');
        const std::string_view item = rest.substr(0, end);
        // Only the first equals sign divides key and value; a later one would belong to the value.
        const size_t eq = item.find('=');
        if (eq == std::string_view::npos)
            add_property(c, row, item, {}, false);
        else
            add_property(c, row, item.substr(0, eq), item.substr(eq + 1), true);
        // The last item has no semicolon after it. As in symbols(), going on with npos would start
        // the same text again.
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end + 1);
    }
    // Added after the loop, so rows with empty properties get the mark too.
    class_attr_addattr_parse(c, gensym(row.name), gensym("jboxattr"), gensym("long"), 0, "1");
}

// Class flag 0x80 fixes "ignoreclick" at 1, out of the user's sight, and
// greys out the annotation, which such a box cannot show.
void ignoreclick_fixed(qorclass *c) {
    // Runs after the rows have been added, because it writes to two attributes that must already
    // be on the class. The row for "ignoreclick" brings its own default of 0, and the 1 has to
    // come after it.
    symbol *ic = gensym("ignoreclick");
    class_attr_addattr_parse(c, ic, gensym("default"), gensym("char"), 0, "1");
    class_attr_addattr_parse(c, ic, gensym("invisible"), gensym("long"), 0, "1");
    class_attr_addattr_parse(c, gensym("annotation"), gensym("disabled"), gensym("long"), 0, "1");
}

void add_attributes(qorclass *c, qlong flags) {
    for (const AttributeRow &row : g_attributes) {
        // A class with neither JBOX_TEXTFIELD nor JBOX_FONTATTR, for example, goes without
        // fontname, fontsize and the other FONTS rows.
        if (row.when != ALWAYS && !(flags & row.when))
            continue;
        qlong access = row.access;
        // With this access box_attribute_new swaps the setter for one that does nothing, so a set
        // of "ignoreclick" on such a class leaves the field as it is.
        if ((flags & JBOX_IGNORECLICK) && std::string_view(row.name) == "ignoreclick")
            access = READONLY_HIDDEN;
        // ATTR_FLAG_NODICTIONARY goes on each row here, so the table needn't repeat it and a new
        // row can't miss it.
        object *attr = qor::box_attribute_new(gensym(row.name), gensym(row.type),
                                              access | ATTR_FLAG_NODICTIONARY, row.accessor);
        // One attribute that can't be made or added doesn't stop the rest. Its properties are
        // skipped, as the class has no attribute to put them on.
        if (!attr || class_addattr(c, attr) != QERR_NONE)
            continue;
        add_properties(c, row);
    }
    if (flags & JBOX_IGNORECLICK)
        ignoreclick_fixed(c);
}

// Names made into symbols when the first box class is set up. The results aren't kept: the entry
// in the symbol table is the whole effect.
const char *const g_symbols[] = {
    "ready",
    "save_frozen_text",
    "bold_italic",
    "prevfocus",
    "nextfocus",
    "saved_attribute_attributes",
    "object_clone",
    "valueof",
    "attr_attr_save",
    "connectionaccept",
    "autofrozen",
    "textjustification",
    "stylealias",
    "isediting",
    "boxtextmeasurements",
    "noautolockunselected",
    "operateselected",
    "mt_mousedown",
    "legacydefaults",
    "jspainterfile",
    "helpdisplayname",
};

void first_box_class() {
    for (const char *name : g_symbols)
        gensym(name);
    // The hook is optional and is called only when it has been filled in. It has to be there
    // before the first jbox_initclass, since this function isn't run again for later classes.
    if (qor::boxes_hooks().boxview_init)
        qor::boxes_hooks().boxview_init();
}

// Shared by all box classes. If two threads set up classes at once, one runs first_box_class and
// the other waits until it is done.
std::once_flag g_first;

} // namespace

namespace qor {

// Lists every row, also those a class gets only under certain flags, so a caller must expect names
// such as "fontname" that a given class doesn't have.
const std::vector<symbol *> &box_attribute_order() {
    // Built at the first call and kept from then on; the language makes this safe between threads.
    // The reference returned stays valid until the program ends.
    static const std::vector<symbol *> order = [] {
        std::vector<symbol *> names;
        for (const AttributeRow &row : g_attributes)
            names.push_back(gensym(row.name));
        return names;
    }();
    return order;
}

} // namespace qor

extern "C" {

// Called while a box class is being set up, with its JBOX flags; the same flags choose the
// attributes here and are passed on for the methods. A null class is ignored, and then the
// one-time setup isn't used up either.
void jbox_initclass(qorclass *c, qlong flags) {
    if (!c)
        return;
    class_set_ui(c);
    if (flags & JBOX_MULTITOUCH)
        class_set_multitouch(c);
    // The offset counts from the start of the jbox, so a class that extends it must keep the jbox
    // as its first member.
    class_obexoffset_set(c, offsetof(jbox, b_obex));
    add_attributes(c, flags);
    qor::box_addmethods(c, flags);
    // Runs for the first class only, after its attributes and methods are in place; later classes
    // pass straight through.
    std::call_once(g_first, first_box_class);
}

} // extern "C"
