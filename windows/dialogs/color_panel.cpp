/*
** windows/dialogs/color_panel.cpp
** The colour panel's receiver, its guard and its one window.
*/
#include "windows/dialogs/color_panel.h"

#include "qor/message.h"
#include "qor/symbol.h"
#include "windows/dialogs/color_panel_window.h"

namespace {

// Set by the init call and not cleared here; until then showing the panel and setting its colour
// do nothing. A null receiver still sets it, so the panel can open with its changes going nowhere.
bool s_cu_colorpanel_target = false;
bool s_cu_colorpanel_within_colorchange = false;
object *s_receiver = nullptr;
// Deleted with the toolkit at shut-down, which clears the pointer.
juce::Component::SafePointer<qor::ColorPanelWindow> s_window;

// Each channel narrows to 8 bits, so a colour read back from the panel can differ slightly from
// the one set.
juce::Colour to_colour(const jrgba &c) {
    return juce::Colour::fromFloatRGBA(float(c.red), float(c.green), float(c.blue), float(c.alpha));
}

void colour_changed(juce::Colour colour) {
    if (s_cu_colorpanel_within_colorchange || !s_receiver)
        return;
    // The array lives only for this call: a receiver that needs the colour later must copy the
    // four values.
    double rgba[4] = {colour.getFloatRed(), colour.getFloatGreen(), colour.getFloatBlue(),
                      colour.getFloatAlpha()};
    s_cu_colorpanel_within_colorchange = true;
    object_method(s_receiver, gensym("colorchanged"), rgba);
    s_cu_colorpanel_within_colorchange = false;
}

void panel_closing() {
    if (s_receiver)
        object_method(s_receiver, gensym("panelclosing"));
}

// Built on first need, by a show or by a colour set before it; in the latter case the window stays
// hidden.
qor::ColorPanelWindow &window() {
    if (!s_window) {
        s_window = new qor::ColorPanelWindow();
        s_window->onColourChanged = colour_changed;
        s_window->onClosing = panel_closing;
    }
    return *s_window;
}

} // namespace

namespace qor {

ColorPanelWindow *colorpanel_window() { return s_window.getComponent(); }

void colorpanel_free() { delete s_window.getComponent(); }

} // namespace qor

extern "C" {

void cocoa_utils_colorpanel_init(object *receiver) {
    s_cu_colorpanel_target = true;
    s_receiver = receiver;
}

void cocoa_utils_colorpanel_show(const jrgba *colour, qlong showalpha) {
    if (!s_cu_colorpanel_target || !colour)
        return;
    s_cu_colorpanel_within_colorchange = true;
    qor::ColorPanelWindow &w = window();
    // Comes before the colour, since a change of alpha builds a new selector that starts from the
    // old colour.
    w.setShowsAlpha(showalpha != 0);
    w.setColour(to_colour(*colour));
    w.setVisible(true);
    w.toFront(true);
    s_cu_colorpanel_within_colorchange = false;
}

void cocoa_utils_colorpanel_setcolor(const jrgba *colour) {
    // A receiver that sets a colour while handling "colorchanged" stops here, and the panel keeps
    // the user's choice.
    if (!s_cu_colorpanel_target || s_cu_colorpanel_within_colorchange || !colour)
        return;
    s_cu_colorpanel_within_colorchange = true;
    window().setColour(to_colour(*colour));
    s_cu_colorpanel_within_colorchange = false;
}

} // extern "C"
