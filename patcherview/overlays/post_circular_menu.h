/*
** patcherview/overlays/post_circular_menu.h
** The round button that opens a box's action menu: where on a box it is
** offered and how it is drawn. The menu itself comes with the action
** menu; until then these two serve the inspector button.
*/
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class BoxComponent;

class PostCircularMenu {
public:
    // A circle at (origin, origin) of the diameter with a play triangle,
    // the triangle darker while highlighted or pressed.
    static void paintLogoCircle(juce::Graphics &g, int origin, int diameter, bool highlighted,
                                bool pressed);
    // Whether the pointer lies on the strip inside the box's left edge
    // where the button is offered; never on a box lower than 8.
    static bool isPointOverButton(BoxComponent *box, const juce::MouseEvent &e);
};
