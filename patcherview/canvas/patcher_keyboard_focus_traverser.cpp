/*
** patcherview/canvas/patcher_keyboard_focus_traverser.cpp
** Tab in a canvas: the explicit chain of a locked patcher's boxes.
*/
#include "patcherview/canvas/patcher_keyboard_focus_traverser.h"

#include "patcherview/canvas/patcher_component.h"
#include "patcherview/canvas/patcher_content_component.h"
#include "patcherview/components/box_component.h"

#include "patcher/naming/patcher_naming.h"
#include "patcher/patchers/patcher_object.h"

#include "qor/attr.h"
#include "qor/jbox.h"
#include "qor/patcher.h"
#include "qor/symbol.h"

namespace {

// The canvas's own component of the box; tests put their own in its place.
juce::Component *canvas_lookup(PatcherComponent *canvas, object *box) {
    return canvas->boxComponentFromBox(box);
}

PatcherKeyboardFocusTraverser::BoxComponentLookup g_lookup = canvas_lookup;

} // namespace

void PatcherKeyboardFocusTraverser::setBoxComponentLookup(BoxComponentLookup lookup) {
    g_lookup = lookup ? lookup : canvas_lookup;
}

PatcherKeyboardFocusTraverser::BoxComponentLookup
PatcherKeyboardFocusTraverser::getBoxComponentLookup() {
    return g_lookup;
}

PatcherKeyboardFocusTraverser::PatcherKeyboardFocusTraverser(PatcherComponent *canvas)
    : canvas_(canvas) {}

juce::Component *PatcherKeyboardFocusTraverser::componentForBox(object *box) const {
    return g_lookup && box ? g_lookup(canvas_, box) : nullptr;
}

// Tab is rare and a patcher's boxes are few hundred at most: the box of a
// component is found by asking each box for its component.
object *PatcherKeyboardFocusTraverser::boxOfComponent(juce::Component *c) const {
    if (!c || !g_lookup)
        return nullptr;
    for (object *box = jpatcher_get_firstobject(canvas_->getPatcher()); box;
         box = jbox_get_nextobject(box))
        if (componentForBox(box) == c)
            return box;
    return nullptr;
}

juce::Component *PatcherKeyboardFocusTraverser::follow(juce::Component *current, symbol *attribute,
                                                       juce::Component *fallback) const {
    if (!current || !canvas_->getLocked())
        return fallback;
    object *box = boxOfComponent(current);
    if (!box)
        return fallback;
    symbol *name = object_attr_getsym(box, attribute);
    if (!name || name == gensym(""))
        return fallback;
    object *patcher = canvas_->getPatcher();
    object *next = jpatcher_getnamedbox(patcher, name);
    if (!next)
        next = jpatcher_getboxfromid(patcher, name);
    juce::Component *c = componentForBox(next);
    return c && c->getWantsKeyboardFocus() ? c : fallback;
}

juce::Component *PatcherKeyboardFocusTraverser::getNextComponent(juce::Component *current) {
    return follow(current, gensym("nextfocus"), canvas_->getContentComponent());
}

juce::Component *PatcherKeyboardFocusTraverser::getPreviousComponent(juce::Component *current) {
    return follow(current, gensym("prevfocus"), canvas_);
}

juce::Component *PatcherKeyboardFocusTraverser::getDefaultComponent(juce::Component *) {
    return nullptr;
}
