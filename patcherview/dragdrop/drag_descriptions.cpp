/*
** patcherview/dragdrop/drag_descriptions.cpp
** Descriptions of drags that carry a value rather than objects: a colour
** (keyed by its hexadecimal form, so dragging the same colour again only
** renames its item) and a text (reused while the text stays the same).
*/
#include "patcherview/dragdrop/drag_items.h"
#include "patcherview/dragdrop/jdrag_record.h"

#include "qor/attr.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <juce_graphics/juce_graphics.h>

#include <cstring>

extern "C" {

const char *jdrag_color_tostring(symbol *label, double red, double green, double blue,
                                 double alpha) {
    colordrag_initclass();
    const juce::Colour colour = juce::Colour::fromFloatRGBA(float(red), float(green), float(blue),
                                                            float(alpha));
    symbol *key = gensym(colour.toString().toRawUTF8());
    char isnew = 0;
    _jdrag *drag = jdrag_newhash(key, &isnew);
    if (!drag)
        return nullptr;
    if (isnew) {
        if (object *item = qor::colordrag_new(key, label, red, green, blue, alpha))
            qor::jdrag_append(drag, item, nullptr, 0);
    } else if (object *first = jdrag_getobject(drag, 0)) {
        object_attr_setsym(first, gensym("label"), label ? label : gensym(""));
    }
    return jdrag_tostring(drag);
}

const char *jdrag_url_tostring(const char *text) {
    urldrag_initclass();
    if (!text)
        text = "";
    if (_jdrag *shared = qor::jdrag_shared()) {
        const char *held = qor::urldrag_text(jdrag_getobject(shared, 0));
        if (held && std::strcmp(held, text) == 0)
            return jdrag_tostring(shared);
    }
    _jdrag *drag = jdrag_new();
    if (!drag)
        return nullptr;
    if (object *item = qor::urldrag_new(text))
        qor::jdrag_append(drag, item, nullptr, 0);
    return jdrag_tostring(drag);
}

} // extern "C"
