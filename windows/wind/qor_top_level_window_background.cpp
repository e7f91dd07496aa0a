/*
** windows/wind/qor_top_level_window_background.cpp
** The colour behind a document window's content: its command target's
** "bgcolor", opaque under a title bar, where the desktop draws no
** translucent window. A change of opacity is taken up outside painting,
** since it may make the native window anew.
*/
#include "windows/wind/qor_top_level_window.h"

#include "qor/attr.h"
#include "qor/symbol.h"

juce::Colour QorTopLevelWindow::getOwnerBackgroundColor() const {
    auto *target =
        window_ ? static_cast<object *>(object_attr_getobj(window_, gensym("commandtarget")))
                : nullptr;
    double rgba[4] = {1.0, 1.0, 1.0, 1.0};
    if (!target || object_attr_getdouble_array(target, gensym("bgcolor"), 4, rgba) != 4)
        return juce::Colours::white;
    return juce::Colour::fromFloatRGBA(static_cast<float>(rgba[0]), static_cast<float>(rgba[1]),
                                       static_cast<float>(rgba[2]), static_cast<float>(rgba[3]));
}

void QorTopLevelWindow::updateBackgroundColor() {
    juce::Colour colour = getOwnerBackgroundColor();
    if (showsTitleBar() && !isFullScreen())
        colour = colour.withAlpha(1.0f);
    if (isFullScreen() && colour.isOpaque() != isOpaque()) {
        setReallyFullScreen(false);
        setBackgroundColour(colour);
        setReallyFullScreen(true);
        return;
    }
    setBackgroundColour(colour);
}

void QorTopLevelWindow::paint(juce::Graphics &g) {
    juce::Colour colour = getOwnerBackgroundColor();
    if (showsTitleBar() && !isFullScreen())
        colour = colour.withAlpha(1.0f);
    else if (colour.isOpaque() != isOpaque())
        triggerAsyncUpdate();
    g.fillAll(colour);
}

void QorTopLevelWindow::handleAsyncUpdate() { updateBackgroundColor(); }
