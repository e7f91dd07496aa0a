/*
** patcher/attributes/patcher_attributes.cpp
** The patcher class's attributes, registered once in their fixed order:
** each with its type, access flags, where its value lives (a field of the
** record, or a getter and setter of its own) and the attribute attributes
** the inspector and the document writer read. The style layer adds its
** attributes between "globalpatchername" and "isolateaudio".
*/
#include "patcher/attributes/attribute_internal.h"

#include "files/translation/translation.h"
#include "patcher/patchers/patchers_hooks.h"

#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

using namespace qor;

namespace {

// No field: the attribute has a getter and setter of its own.
constexpr qlong NO_FIELD = -1;

// The byte position of a field in the record. A misspelt field does not compile, but the offset
// carries no type, so the type named in a row must be matched to the field by hand.
#define AT(field) qlong(offsetof(jpatcher, field))
// Pastes the entry point's name together: GET(count) is jpatcher_attrget_count.
#define GET(name) jpatcher_attrget_##name
// The argument need not be the row's own name: SET(plcolor) stands in four rows and
// SET(storesnothing) in many.
#define SET(name) jpatcher_attrset_##name

// One table row, from which make_attribute builds the attribute and add_properties its attribute
// attributes. Rows come in three shapes: a field alone (abstraction), a field with a function for
// one direction (title has a setter, filename a getter), and no field but both functions (rect).
// The order of rows is the order of registration.
struct AttributeSpec {
    const char *name;
    // Also the type in which the row's "default" and "defaultname" values are parsed, so these
    // must be written as values of that type.
    const char *type;
    // Must agree with the length of the field's array. It is not used for a row without a field,
    // where the getter decides how many values it answers.
    qlong count; // values of a float64 array; 1 for a single value
    qlong flags;
    // A byte offset into the record, or NO_FIELD. The marker is negative because 0 is a valid
    // offset.
    qlong field;
    // Null leaves reading to the field, so a row with NO_FIELD has to name a getter.
    PatcherGetter get;
    // A setter given next to a field takes the place of the plain store, so it must write the
    // field itself.
    PatcherSetter set;
    // Attribute attributes in order, ';' between them: "key=value" or a
    // mark ("basic"); enumvals take ',' between translated choices,
    // "enumnums" a list of numbers.
    const char *props;
};

// Short forms that keep each table row to a line or two.
constexpr qlong N = ACCESS_NORMAL;
constexpr qlong RO = ACCESS_READONLY;
constexpr qlong ROH = ACCESS_READONLY_HIDDEN;
constexpr qlong IN = ACCESS_INTERNAL;

// Adjacent literals join into one string, so label and dflt must be literals. The dflt part brings
// its own key, because one colour uses "default" and the others "defaultname"; the result splits
// into five properties, the last being the mark "invisible".
#define PLCOLOR(label, dflt)                                                                       \
    "category=Color;style=rgba;label=" label ";" dflt ";invisible"
// The four toolbar rows differ only in their label. The choices are numbered by position: 0 last
// saved, 1 pin, 2 unpin.
#define PINNED(label)                                                                              \
    "style=enumindex;enumvals=last saved,pin,unpin;label=" label ";category=View;selfsave"

// Nos. 1 to 89, in registration order.
const AttributeSpec before_styles[] = {
    {"box", "object", 1, RO, AT(box), nullptr, nullptr, "invisible"},
    {"locked", "char", 1, RO, AT(locked), nullptr, SET(storesnothing), "invisible"},
    {"presentation", "char", 1, N, NO_FIELD, GET(presentation), SET(presentation), "invisible"},
    {"openinpresentation", "char", 1, N, AT(openinpresentation), nullptr, SET(openinpresentation),
     "label=Open in Presentation;category=View;style=onoff;basic;selfsave"},
    {"count", "long", 1, RO, NO_FIELD, GET(count), SET(storesnothing), "invisible"},
    {"fgcount", "long", 1, RO, NO_FIELD, GET(fgcount), SET(storesnothing), "invisible"},
    {"bgcount", "long", 1, RO, NO_FIELD, GET(bgcount), SET(storesnothing), "invisible"},
    {"numviews", "long", 1, RO, NO_FIELD, GET(numviews), SET(storesnothing), "invisible"},
    {"numwindowviews", "long", 1, RO, NO_FIELD, GET(numwindowviews), SET(storesnothing),
     "invisible"},
    {"firstobject", "object", 1, RO, NO_FIELD, GET(firstobject), SET(storesnothing), "invisible"},
    {"lastobject", "object", 1, RO, NO_FIELD, GET(lastobject), SET(storesnothing), "invisible"},
    {"firstline", "object", 1, RO, NO_FIELD, GET(firstline), SET(storesnothing), "invisible"},
    {"firstview", "object", 1, RO, NO_FIELD, GET(firstview), SET(storesnothing), "invisible"},
    {"title", "symbol", 1, N, AT(title), nullptr, SET(title),
     "label=Title;selfsave;category=Description"},
    {"fulltitle", "symbol", 1, RO, NO_FIELD, GET(fulltitle), SET(storesnothing), "invisible"},
    {"name", "symbol", 1, RO, AT(name), nullptr, nullptr, "invisible"},
    {"filename", "symbol", 1, N, AT(filename), GET(filename), nullptr, "invisible"},
    {"abstraction", "char", 1, N, AT(abstraction), nullptr, nullptr, "invisible"},
    {"editedabstraction", "char", 1, N, AT(editedabstraction), nullptr, nullptr, "invisible"},
    {"filepath", "symbol", 1, RO, NO_FIELD, GET(filepath), SET(storesnothing),
     "label=File Path;category=Description;selfsave"},
    {"vol", "long", 1, RO, AT(vol), nullptr, nullptr, "invisible"},
    {"savefilepath", "symbol", 1, RO, NO_FIELD, GET(savefilepath), SET(storesnothing),
     "invisible"},
    {"pathname", "symbol", 1, ROH, NO_FIELD, GET(pathname), SET(storesnothing), "invisible"},
    {"fileversion", "long", 1, N, AT(fileversion), nullptr, nullptr, "invisible"},
    {"noedit", "char", 1, N, NO_FIELD, GET(noedit), SET(noedit), "invisible"},
    {"collective", "object", 1, N, AT(collective), nullptr, SET(collective), "invisible"},
    {"cansave", "char", 1, RO, AT(cansave), nullptr, nullptr, "invisible"},
    {"dirty", "char", 1, RO, NO_FIELD, GET(dirty), SET(storesnothing), "invisible"},
    {"bglocked", "char", 1, N, AT(bglocked), nullptr, SET(bglocked), "invisible"},
    {"rect", "float64", 4, N, NO_FIELD, GET(rect), SET(rect), "invisible"},
    {"defrect", "float64", 4, N, AT(defrect), nullptr, nullptr, "invisible"},
    {"openrect", "float64", 4, N, AT(openrect), nullptr, SET(openrect),
     "category=View;style=rect;label=Fixed Initial Window Location;selfsave"},
    {"devicewidth", "float64", 1, N, AT(devicewidth), nullptr, SET(devicewidth),
     "category=View;label=Device Width;invisible"},
    {"deviceheight", "float64", 1, N, AT(deviceheight), nullptr, nullptr, "invisible"},
    {"parentpatcher", "object", 1, RO, NO_FIELD, GET(parentpatcher), SET(storesnothing),
     "invisible"},
    {"toppatcher", "object", 1, RO, NO_FIELD, GET(toppatcher), SET(storesnothing), "invisible"},
    {"qorclass", "symbol", 1, RO, NO_FIELD, GET(qorclass), SET(storesnothing), "invisible"},
    {"parentclass", "symbol", 1, RO, NO_FIELD, GET(parentclass), SET(storesnothing),
     "invisible"},
    {"controller", "object", 1, RO, AT(controller), nullptr, nullptr, "invisible"},
    {"classnamespace", "symbol", 1, IN, AT(classnamespace), nullptr, nullptr, "invisible"},
    {"filetype", "symbol", 1, RO, NO_FIELD, GET(filetype), SET(storesnothing), "invisible"},
    {"project", "object", 1, N, AT(project), nullptr, SET(project), "invisible"},
    {"default_plcolor", "float64", 4, N, AT(default_plcolor), nullptr, SET(plcolor),
     PLCOLOR("Default Patchline Color", "default=.8 .8 .8 .9")},
    {"default_sigplcolor", "float64", 4, N, AT(default_sigplcolor), nullptr, SET(plcolor),
     PLCOLOR("Default Signal Patchline Color", "defaultname=0.854 1. 0.514 1.")},
    {"default_matrixplcolor", "float64", 4, N, AT(default_matrixplcolor), nullptr, SET(plcolor),
     PLCOLOR("Default Matrix Patchline Color", "defaultname=0.5 0.9 .5 1.")},
    {"default_multichannelplcolor", "float64", 4, N, AT(default_multichannelplcolor), nullptr,
     SET(plcolor), PLCOLOR("Default Multichannel Patchline Color", "defaultname=0.43 0.85 1. 1.")},
    {"locked_iocolor", "float64", 4, N, AT(locked_iocolor), nullptr, SET(iocolor),
     PLCOLOR("Locked Inlet Outlet Color", "defaultname=.45 .45 .45 1.")},
    {"unlocked_iocolor", "float64", 4, N, AT(unlocked_iocolor), nullptr, SET(iocolor),
     PLCOLOR("Unlocked Inlet Outlet Color", "defaultname=.33 .33 .33 1.")},
    {"boguscolor", "float64", 4, N, NO_FIELD, GET(boguscolor), SET(boguscolor),
     PLCOLOR("Bogus Object Color", "defaultname=0.73 0.62 0.52 0.35")},
    {"gridsize", "float64", 2, N, AT(gridsize), nullptr, SET(gridsize),
     "category=Editing;label=Grid Size;selfsave"},
    {"gridonopen", "char", 1, N, AT(gridonopen), nullptr, nullptr,
     "category=View;style=onoff;label=Show Grid on Open;selfsave"},
    {"gridsnaponopen", "char", 1, N, AT(gridsnaponopen), nullptr, nullptr,
     "category=View;style=onoff;label=Snap to Grid on Open;selfsave"},
    {"objectsnaponopen", "char", 1, N, AT(objectsnaponopen), nullptr, nullptr,
     "category=View;style=onoff;label=Snap to Objects on Open;selfsave"},
    {"defaultfocusbox", "symbol", 1, N, AT(defaultfocusbox), nullptr, nullptr,
     "label=Default Focus Box;style=text_onesymbol;category=View;selfsave"},
    {"enablehscroll", "char", 1, N, AT(enablehscroll), nullptr, SET(enablehscroll),
     "category=View;style=onoff;label=Show Horizontal Scrollbar;basic;selfsave"},
    {"enablevscroll", "char", 1, N, AT(enablevscroll), nullptr, SET(enablevscroll),
     "category=View;style=onoff;label=Show Vertical Scrollbar;basic;selfsave"},
    {"boxanimatetime", "int32", 1, N, AT(boxanimatetime), nullptr, nullptr,
     "category=Editing;label=Box Animate Time;selfsave"},
    {"fontname", "symbol", 1, N, AT(fontname), nullptr, nullptr,
     "selfsave;paint;style=font;label=Default Font Name;category=Font;basic"},
    {"fontface", "int32", 1, N, AT(fontface), nullptr, nullptr,
     "selfsave;paint;style=enumindex;enumvals=regular,bold,italic,bold italic;"
     "label=Default Font Style;category=Font;basic"},
    {"fontsize", "float64", 1, N, AT(fontsize), nullptr, nullptr,
     "selfsave;paint;style=enum;enumnums=8 9 10 11 12 13 14 16 18 20 24 30 36 48 64 72;"
     "label=Default Font Size;category=Font;basic"},
    {"statusbarvisible", "char", 1, N, AT(statusbarvisible), nullptr, nullptr, "invisible"},
    {"toolbarvisible", "char", 1, N, AT(toolbarvisible), nullptr, SET(toolbarvisible),
     "style=onoff;label=Show Toolbar on Open;category=View;selfsave;basic"},
    {"lefttoolbarpinned", "char", 1, N, AT(lefttoolbarpinned), nullptr, nullptr,
     PINNED("Pin Left Toolbar on Open")},
    {"toptoolbarpinned", "char", 1, N, AT(toptoolbarpinned), nullptr, nullptr,
     PINNED("Pin Top Toolbar on Open")},
    {"righttoolbarpinned", "char", 1, N, AT(righttoolbarpinned), nullptr, nullptr,
     PINNED("Pin Right Toolbar on Open")},
    {"bottomtoolbarpinned", "char", 1, N, AT(bottomtoolbarpinned), nullptr, nullptr,
     PINNED("Pin Bottom Toolbar on Open")},
    {"toolbars_unpinned_last_save", "char", 1, N, AT(toolbars_unpinned_last_save), nullptr,
     nullptr, "invisible"},
    {"tallnewobj", "char", 1, N, AT(tallnewobj), nullptr, SET(tallnewobj),
     "selfsave;style=onoff;label=Tall Object Box;category=Editing;default=0;basic"},
    {"subpatcher_template", "symbol", 1, N, AT(subpatcher_template), nullptr, nullptr,
     "label=Subpatcher Template;category=Editing;selfsave;style=enum"},
    {"toolbarid", "symbol", 1, N, AT(toolbarid), nullptr, SET(toolbarid),
     "label=Toolbar ID;category=View;invisible"},
    {"importing", "char", 1, N, AT(importing), nullptr, nullptr, "invisible"},
    {"save_frozen_text", "char", 1, N, AT(save_frozen_text), nullptr, nullptr, "invisible"},
    {"zoomfactor", "float64", 1, N, NO_FIELD, GET(zoomfactor), SET(zoomfactor), "invisible"},
    {"inlettargetwidth", "float64", 1, N, AT(inlettargetwidth), nullptr, nullptr,
     "paint;label=Inlet/Outlet Width;invisible"},
    {"inletscaleratio", "float64", 1, N, AT(inletscaleratio), nullptr, nullptr,
     "paint;label=Inlet/Outlet Scale Ratio;invisible"},
    {"inletinset", "float64", 1, N, AT(inletinset), nullptr, nullptr,
     "paint;label=Inlet/Outlet Inset;invisible"},
    {"showontab", "atom", 1, N, NO_FIELD, GET(showontab), SET(showontab),
     "label=Show on Patcher Tab;style=enumindex;enumvals=none,parent,top-level;selfsave;"
     "category=View"},
    {"showrootpatcherontab", "char", 1, N, AT(showrootpatcherontab), nullptr,
     SET(showrootpatcherontab), "style=onoff;label=Show Root Patcher on Tab;invisible"},
    {"helpsidebarclosed", "char", 1, N, AT(helpsidebarclosed), nullptr, nullptr,
     "style=onoff;label=Help File Sidebar Closed;category=Editing;selfsave"},
    {"description", "symbol", 1, N, AT(description), nullptr, SET(description),
     "style=text_onesymbol;label=Description;category=Description;save"},
    {"digest", "symbol", 1, N, AT(digest), nullptr, SET(digest),
     "style=text_onesymbol;label=Digest;category=Description;save"},
    {"tags", "symbol", 1, N, AT(tags), nullptr, SET(tags),
     "style=text_onesymbol;label=Tags;category=Description;save"},
    {"saver", "object", 1, IN, AT(saver), nullptr, nullptr, "invisible"},
    {"showcpuusage", "char", 1, N, AT(showcpuusage), nullptr, nullptr, "invisible"},
    {"ishelpfile", "char", 1, N, AT(ishelpfile), nullptr, nullptr, "invisible"},
    {"lockededit", "char", 1, N, AT(lockededit), nullptr, nullptr, "invisible"},
    {"newviewdisabled", "char", 1, N, AT(newviewdisabled), nullptr, nullptr,
     "invisible;default=0"},
    {"workspacedisabled", "char", 1, N, AT(workspacedisabled), nullptr, SET(workspacedisabled),
     "style=onoff;label=Disable Workspace;selfsave;category=Editing"},
    {"globalpatchername", "symbol", 1, N, AT(globalpatchername), nullptr,
     SET(globalpatchername), "save;label=Global Patcher Name;category=Description;selfsave"},
};

// The two background colours are the style layer's attributes; their
// setters are the patcher's. Without a style layer the patcher makes them.
const AttributeSpec style_colours[] = {
    {"locked_bgcolor", "float64", 4, N, AT(locked_bgcolor), nullptr,
     jpatcher_attrsetlockedbgcolor, "selfsave"},
    {"editing_bgcolor", "float64", 4, N, AT(editing_bgcolor), nullptr,
     jpatcher_attrseteditingbgcolor, "selfsave"},
};

// No. 92.
const AttributeSpec after_styles[] = {
    {"isolateaudio", "char", 1, N, AT(isolateaudio), nullptr, nullptr,
     "style=onoff;label=Isolate Start and Stop of Patcher Audio;category=Editing;selfsave"},
};

#undef PINNED
#undef PLCOLOR
#undef SET
#undef GET
#undef AT

// Casts a getter or setter to the library's generic method type. The step through void (*)() is
// the form that GCC's cast-function-type warning accepts. The cast checks no signature, so the
// aliases PatcherGetter and PatcherSetter in the table are what keeps the functions right.
template <class F> method as_method(F *f) {
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

// The template names come with templates; until then there are none.
qerr subpatcher_templates(void *, object *, qlong *argc, atom **) {
    // Only the count is written; argv stays untouched, so the caller must go by the count before
    // reading any atom.
    if (argc)
        *argc = 0;
    return QERR_NONE;
}

// Picks the constructor from the row's shape: count has no field and is made from its functions
// alone, gridsize has two values and becomes an array at an offset, title has one value at an
// offset.
object *make_attribute(const AttributeSpec &spec) {
    symbol *name = gensym(spec.name);
    symbol *type = gensym(spec.type);
    method get = spec.get ? as_method(spec.get) : nullptr;
    method set = spec.set ? as_method(spec.set) : nullptr;
    // Tested before the other two cases, because NO_FIELD must not reach them as an offset. The
    // row's count is dropped here: rect says 4, but its getter supplies the four values.
    if (spec.field == NO_FIELD)
        return attribute_new(name, type, spec.flags, get, set);
    // Taken for gridsize with 2 values and for the rectangles and colours with 4.
    if (spec.count > 1)
        return attr_offset_array_new(name, type, spec.count, spec.flags, get, set, 0, spec.field);
    return attr_offset_new(name, type, spec.flags, get, set, spec.field);
}

// One symbol atom per ',' piece, each translated.
std::vector<atom> translated_list(std::string_view text) {
    std::vector<atom> atoms;
    // Each turn takes one piece off the front: "last saved,pin,unpin" gives three atoms in that
    // order, and the order matters because the attribute holds the position of a choice.
    while (true) {
        const size_t comma = text.find(',');
        atom a;
        // The copy into a std::string is needed because the view does not end in a null at the
        // comma. When no comma is left, substr takes the whole rest.
        atom_setsym(&a, gensym_tr(std::string(text.substr(0, comma)).c_str()));
        atoms.push_back(a);
        // Tested after the atom is stored, so the last piece is kept; an empty text would give a
        // single atom.
        if (comma == std::string_view::npos)
            return atoms;
        text.remove_prefix(comma + 1);
    }
}

// Adds one attribute attribute, with the key deciding its type and how the text is read. The flag
// marked is true for a "key=value" item and false for a bare mark, whose value is then empty.
void add_property(qorclass *c, const AttributeSpec &spec, std::string_view key,
                  std::string_view value, bool marked) {
    symbol *attrname = gensym(spec.name);
    // Null-terminated copies, since key and value are slices of the middle of the props string.
    const std::string k(key), v(value);
    // A bare word such as "basic" or "selfsave" becomes a long with the value 1.
    if (!marked) {
        class_attr_addattr_parse(c, attrname, gensym(k.c_str()), gensym("long"), 0, "1");
    } else if (k == "label" || k == "category") {
        // Set as one ready atom and not parsed, because parsing splits at spaces and "Grid Size"
        // would become two values. Labels and categories are shown to the user, so they are
        // translated first.
        atom text;
        atom_setsym(&text, gensym_tr(v.c_str()));
        class_attr_addattr_atoms(c, attrname, gensym(k.c_str()), gensym("symbol"), 0, 1, &text);
    } else if (k == "style") {
        atom style;
        // A style is a keyword for code to compare, so it is not translated.
        atom_setsym(&style, gensym(v.c_str()));
        class_attr_addattr_atoms(c, attrname, gensym("style"), gensym("symbol"), 0, 1, &style);
    } else if (k == "enumvals") {
        // The vector has to stay alive until the call below has returned, since that call reads
        // the atoms through a plain pointer.
        std::vector<atom> choices = translated_list(value);
        class_attr_addattr_atoms(c, attrname, gensym("enumvals"), gensym("atom"), 0,
                                 qlong(choices.size()), choices.data());
    } else if (k == "enumnums") {
        // The key "enumnums" exists only in this table: the numbers are registered as "enumvals",
        // parsed at the spaces and left untranslated, so "8 9 10" gives three numbers.
        class_attr_addattr_parse(c, attrname, gensym("enumvals"), gensym("atom"), 0, v.c_str());
    } else {
        // "default" and "defaultname": values of the attribute's own type.
        class_attr_addattr_parse(c, attrname, gensym(k.c_str()), gensym(spec.type), 0, v.c_str());
    }
}

// Cuts the props string at each ';' and hands the pieces on in order. For gridsize,
// "category=Editing;label=Grid Size;selfsave" gives two pairs and then the mark "selfsave". The
// attribute must already be in the class, because add_property refers to it by name.
void add_properties(qorclass *c, const AttributeSpec &spec) {
    // A null props counts as an empty list; a string_view must not be built from a null pointer.
    std::string_view rest = spec.props ? spec.props : "";
    while (!rest.empty()) {
        const size_t end = rest.find(';');
        std::string_view item = rest.substr(0, end);
        // Only the first '=' divides key from value, so a value may itself contain one. No value
        // may contain ';', which has already ended the item.
        const size_t eq = item.find('=');
        if (eq == std::string_view::npos)
            add_property(c, spec, item, {}, false);
        else
            add_property(c, spec, item.substr(0, eq), item.substr(eq + 1), true);
        // The last item has no ';' after it; without this exit, end + 1 would wrap round to 0 and
        // the loop would never finish.
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end + 1);
    }
}

void add_attribute(qorclass *c, const AttributeSpec &spec) {
    object *attr = make_attribute(spec);
    // When the attribute cannot be made or the class refuses it, its properties are skipped and
    // registration goes on with the next row.
    if (!attr || class_addattr(c, attr) != QERR_NONE)
        return;
    add_properties(c, spec);
}

// The style layer made the colour: the patcher's setter replaces its own,
// unless the layer keeps it as the setter its own accessors call (an
// attribute-attribute "set" saved in front of them).
void adopt_style_colour(qorclass *c, const AttributeSpec &spec) {
    // Looks the colour up in the class to learn whether the style layer has registered it, so this
    // has to run after that layer's hook.
    auto *attr = static_cast<object *>(class_attr_get(c, gensym(spec.name)));
    // Nothing made the colour, so it is registered from its row like any other attribute, with its
    // properties.
    if (!attr) {
        add_attribute(c, spec);
        return;
    }
    // The message replaces only the set function; the getter stays as the style layer made it.
    if (!class_attr_attr_get(c, gensym(spec.name), gensym("set")))
        object_method(attr, gensym("setmethod"), gensym("set"), as_method(spec.set));
    // Added whichever setter stays in force; for both colours this is the mark "selfsave".
    add_properties(c, spec);
}

} // namespace

extern "C" {

// Registers the patcher's attributes on its class in one pass whose order matters: the first
// table, two additions to attributes from it, the style layer, the two background colours and the
// closing table. The style hook must be filled before this is called, or the colours are made here
// without that layer.
void jpatcher_attributes_init(qorclass *c) {
    if (!c)
        return;
    for (const AttributeSpec &spec : before_styles)
        add_attribute(c, spec);
    // The limits can be attached only now that the loop above has registered boxanimatetime; if
    // the lookup finds nothing, the attribute simply goes without them.
    if (auto *clip = static_cast<object *>(class_attr_get(c, gensym("boxanimatetime"))))
        attr_addfilterset_clip(clip, 1, 1, 0.0, 10000.0);
    // The choices are an attribute with a getter, not a fixed list, so they are worked out when
    // they are read. If the class does not accept the object it still belongs to this function,
    // which frees it.
    if (object *choices = attribute_new(gensym("enumvals"), gensym("atom"), 0,
                                        as_method(subpatcher_templates), nullptr))
        if (class_attr_addattr(c, gensym("subpatcher_template"), choices) != QERR_NONE)
            object_free(choices);
    // The hook may be empty. It runs between the two tables to give the style attributes their
    // place in the order, and before the colours are adopted, because adopting looks for what it
    // has registered.
    if (void (*styles)(qorclass *) = patchers_hooks().class_style_init)
        styles(c);
    for (const AttributeSpec &spec : style_colours)
        adopt_style_colour(c, spec);
    // Comes last so that isolateaudio follows the style layer's attributes.
    for (const AttributeSpec &spec : after_styles)
        add_attribute(c, spec);
}

} // extern "C"
