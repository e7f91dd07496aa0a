/*
** windows/frame/bars/close_button.cpp
** The round close button: a filled disc and a thin cross, in the owner's
** colours when it has an owner, else the theme's.
*/
#include "windows/frame/bars/close_button.h"
#include "windows/frame/bars/close_button_box_listener.h"

#include "graphics/color/color_convert.h"
#include "graphics/lookandfeel/theme_colour.h"

#include "qor/jgraphics.h"
#include "qor/symbol.h"

CloseButton::CloseButton(const juce::String &name) : juce::Button(name) {
    setWantsKeyboardFocus(false);
    setMouseClickGrabsKeyboardFocus(false);
    setBroughtToFrontOnMouseClick(false);
}

CloseButton::~CloseButton() {
    if (owner_)
        removeListener(owner_.get());
}

void CloseButton::setColours(juce::Colour, juce::Colour, juce::Colour) { repaint(); }

void CloseButton::setOwner(object *owner) {
    if (owner_)
        removeListener(owner_.get());
    owner_ = std::make_unique<CloseButtonBoxListener>(owner);
    addListener(owner_.get());
}

void CloseButton::paintButton(juce::Graphics &g, bool, bool) {
    const float w = float(getWidth()), h = float(getHeight());
    juce::Colour fill = qor::theme_colour("toolbar_enabled_off");
    juce::Colour cross = qor::theme_colour("toolbar_background_active");
    if (object *o = owner_ ? owner_->getOwner() : nullptr) {
        jrgba c{};
        if (object_attr_getjrgba(o, gensym("bgcolor"), &c) == QERR_NONE)
            fill = juce_color_from_jrgba(&c);
        if (object_attr_getjrgba(o, gensym("color"), &c) == QERR_NONE)
            cross = juce_color_from_jrgba(&c);
    }
    juce::Path disc;
    disc.addEllipse(0.0f, 0.0f, w, h);
    disc.setUsingNonZeroWinding(false);
    g.setColour(fill);
    g.fillPath(disc);
    // The width sets both insets: a wide button gets a flatter cross.
    const float i = 0.3f * w;
    g.setColour(cross);
    g.drawLine(i, i, w - i, h - i, 1.0f);
    g.drawLine(w - i, i, i, h - i, 1.0f);
}
