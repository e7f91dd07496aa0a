/*
** objects/web/glbox_component.cpp
** The native view's component over a box: pointer events passed on to the
** box's component, and the owner told when the canvas shows, hides, moves
** or is resized.
*/
#include "objects/web/glbox_component.h"
#include "objects/web/jglbox.h"

#include "qor/message.h"
#include "qor/symbol.h"

GLBoxComponent::GLBoxComponent(object *glbox, object *view, juce::Component *canvas,
                               juce::Component *box)
    : juce::XEmbedComponent(false, false), juce::ComponentMovementWatcher(canvas), glbox_(glbox),
      view_(view), box_(box) {
    setOpaque(true);
    setVisible(false);
}

// An event that began in the box's component came from there: passing it
// back would deliver it twice.
template <typename Handler> void GLBoxComponent::pass(const juce::MouseEvent &e, Handler handler) {
    juce::Component *box = box_.getComponent();
    if (box && e.originalComponent != box)
        (box->*handler)(e.getEventRelativeTo(box));
}

void GLBoxComponent::mouseMove(const juce::MouseEvent &e) { pass(e, &juce::Component::mouseMove); }
void GLBoxComponent::mouseEnter(const juce::MouseEvent &e) { pass(e, &juce::Component::mouseEnter); }
void GLBoxComponent::mouseExit(const juce::MouseEvent &e) { pass(e, &juce::Component::mouseExit); }
void GLBoxComponent::mouseDown(const juce::MouseEvent &e) { pass(e, &juce::Component::mouseDown); }
void GLBoxComponent::mouseDrag(const juce::MouseEvent &e) { pass(e, &juce::Component::mouseDrag); }
void GLBoxComponent::mouseUp(const juce::MouseEvent &e) { pass(e, &juce::Component::mouseUp); }
void GLBoxComponent::mouseDoubleClick(const juce::MouseEvent &e) {
    pass(e, &juce::Component::mouseDoubleClick);
}

void GLBoxComponent::tellOwner(const char *selector) {
    object *owner = reinterpret_cast<JglBox *>(glbox_)->owner;
    if (owner)
        object_method(owner, gensym(selector), view_);
}

void GLBoxComponent::componentMovedOrResized(bool, bool) {
    object *owner = reinterpret_cast<JglBox *>(glbox_)->owner;
    if (owner && zgetfn(owner, gensym("boxscreenrectchanged")))
        tellOwner("boxscreenrectchanged");
}

void GLBoxComponent::componentVisibilityChanged() {
    juce::Component *canvas = getComponent();
    tellOwner(canvas && canvas->isShowing() ? "patcherview_vis" : "patcherview_invis");
}
