/*
** styles/inheritance/patcher_styles.cpp
** The patcher's style attributes and its initial style colours. Themes,
** style sheets and user defaults come with the styles subsystem; until
** then every patcher starts from the same colours and no default changes.
*/
#include "styles/inheritance/patcher_styles.h"

#include "patcher/patchers/patcher_object.h"
#include "core/classes/class_record.h"
#include "patcher/patchers/patcher_record.h"
#include "boxes/base/jbox_rects.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/dictionary.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/patcher.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <cstddef>
#include <cstring>

namespace {

struct StyleColour {
    const char *name;
    size_t offset;
    double initial[4];
};

#define STYLE_COLOUR(field, r, g, b, a)                                                            \
    {                                                                                              \
#field, offsetof(jpatcher, field), { r, g, b, a }                                          \
    }

const StyleColour colours[] = {
    STYLE_COLOUR(bgcolor, 0.9, 0.9, 0.9, 1.0),
    STYLE_COLOUR(bgfillcolor, 0.9, 0.9, 0.9, 1.0),
    STYLE_COLOUR(color, 0.2, 0.2, 0.2, 1.0),
    STYLE_COLOUR(elementcolor, 0.6, 0.6, 0.6, 1.0),
    STYLE_COLOUR(selectioncolor, 0.4, 0.6, 0.9, 1.0),
    STYLE_COLOUR(accentcolor, 0.5, 0.5, 0.5, 1.0),
    STYLE_COLOUR(stripecolor, 0.8, 0.8, 0.8, 1.0),
    STYLE_COLOUR(textcolor, 0.0, 0.0, 0.0, 1.0),
    STYLE_COLOUR(textcolor_inverse, 1.0, 1.0, 1.0, 1.0),
    STYLE_COLOUR(darkcolor, 0.2, 0.2, 0.2, 1.0),
    STYLE_COLOUR(lightcolor, 0.9, 0.9, 0.9, 1.0),
    STYLE_COLOUR(patchlinecolor, 0.1, 0.1, 0.1, 0.9),
    STYLE_COLOUR(clearcolor, 0.0, 0.0, 0.0, 0.0),
    STYLE_COLOUR(locked_bgcolor, 0.9, 0.9, 0.9, 1.0),
    STYLE_COLOUR(editing_bgcolor, 0.9, 0.9, 0.9, 1.0),
};

#undef STYLE_COLOUR

// The document keys of the patcher's colours, in the order they are written.
struct ColourKey {
    const char *attribute;
    const char *key;
};

const ColourKey document_keys[] = {
    {"bgcolor", "default_bgcolor"},
    {"color", "color"},
    {"elementcolor", "elementcolor"},
    {"accentcolor", "accentcolor"},
    {"selectioncolor", "selectioncolor"},
    {"textcolor", "textcolor"},
    {"textcolor_inverse", "textcolor_inverse"},
    {"patchlinecolor", "patchlinecolor"},
    {"clearcolor", "clearcolor"},
    {"locked_bgcolor", "bgcolor"},
    {"editing_bgcolor", "editing_bgcolor"},
    {"stripecolor", "stripecolor"},
    {"darkcolor", "darkcolor"},
    {"lightcolor", "lightcolor"},
};

const StyleColour *colour_named(const char *name) {
    for (const StyleColour &colour : colours)
        if (!std::strcmp(colour.name, name))
            return &colour;
    return nullptr;
}

// A patcher holds a colour of its own once it differs from the colour
// every patcher starts with; only those belong in its document.
const double *own_colour(object *patcher, const char *name) {
    const StyleColour *colour = colour_named(name);
    if (!colour)
        return nullptr;
    const auto *value = reinterpret_cast<const double *>(reinterpret_cast<const char *>(patcher) +
                                                         colour->offset);
    return std::memcmp(value, colour->initial, sizeof colour->initial) ? value : nullptr;
}

bool is_font_attribute(symbol *name) {
    for (const char *font : {"textjustification", "fontface", "fontsize", "fontname"})
        if (name == gensym(font))
            return true;
    return false;
}

} // namespace

extern "C" {

void jpatcher_class_style_init(qorclass *c) {
    if (!c)
        return;
    for (const StyleColour &colour : colours)
        if (object *attr = attr_offset_array_new(gensym(colour.name), gensym("float64"), 4, 0,
                                                 nullptr, nullptr, 0, qlong(colour.offset)))
            class_addattr(c, attr);
    if (object *attr = attr_offset_new(gensym("textjustification"), gensym("char"), 0, nullptr,
                                       nullptr, qlong(offsetof(jpatcher, textjustification))))
        class_addattr(c, attr);
}

void jpatcher_initstyle(object *patcher) {
    auto *bytes = reinterpret_cast<char *>(patcher);
    if (!patcher)
        return;
    for (const StyleColour &colour : colours)
        std::memcpy(bytes + colour.offset, colour.initial, sizeof colour.initial);
}

// Only boxes that lay out their own text hear of a font change; the
// default handler of every box class would only redraw, which follows
// anyway.
void jpatcher_style_attrchanged(object *patcher, symbol *attribute) {
    if (!patcher || !attribute)
        return;
    const bool font = is_font_attribute(attribute);
    for (object *box = jpatcher_get_firstobject(patcher); box; box = jbox_get_nextobject(box)) {
        if (font) {
            method own = class_method(object_class(box), gensym("fontchanged"));
            if (own && own != qor::as_method(jbox_fontchanged))
                object_method(box, gensym("fontchanged"), attribute);
        }
        jbox_redraw(reinterpret_cast<jbox *>(box));
    }
}

void jpatcher_stylecolors_appendtodictionary(object *patcher, dictionary *d) {
    if (!patcher || !d)
        return;
    for (const ColourKey &k : document_keys) {
        const double *value = own_colour(patcher, k.attribute);
        if (!value)
            continue;
        atom rgba[4];
        for (int i = 0; i < 4; ++i)
            atom_setfloat(rgba + i, value[i]);
        dictionary_appendatoms(d, gensym(k.key), 4, rgba);
    }
}

// Each through its setter, so that the patcher's own setters (the
// background colours, the patch line colour) do their part. The reader
// has taken the locked background from "bgcolor" already: the class's
// prototype does not overwrite it.
void jpatcher_stylecolors_fromdictionary(object *patcher, dictionary *d) {
    if (!patcher || !d)
        return;
    const bool locked_read = dictionary_hasentry(d, gensym("bgcolor"));
    for (const ColourKey &k : document_keys) {
        symbol *key = gensym(!std::strcmp(k.key, "bgcolor") ? "locked_bgcolor" : k.key);
        if (key == gensym("locked_bgcolor") && locked_read && !dictionary_hasentry(d, key))
            continue;
        dictionary_getattribute(d, key, gensym(k.attribute), patcher);
    }
}

object *defaults_getinstance(void) { return nullptr; }

} // extern "C"
