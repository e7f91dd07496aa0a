/*
** dataview/console/qor_window_controller_component_listener.h
** Hears the stand-alone console window move or change size, so the
** controller lays out and remembers the rectangle.
*/
#pragma once

#include "qor/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qor {

class QorWindowControllerComponentListener : public juce::ComponentListener {
public:
    explicit QorWindowControllerComponentListener(object *controller) : controller_(controller) {}
    void componentMovedOrResized(juce::Component &component, bool wasMoved,
                                 bool wasResized) override;

private:
    object *controller_;
};

} // namespace qor
