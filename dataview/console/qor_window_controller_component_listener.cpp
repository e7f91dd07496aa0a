/*
** dataview/console/qor_window_controller_component_listener.cpp
** The stand-alone console window's move and size listener.
*/
#include "dataview/console/qor_window_controller_component_listener.h"

#include "dataview/console/qorwindowcontroller.h"

namespace qor {

void QorWindowControllerComponentListener::componentMovedOrResized(juce::Component &component,
                                                                   bool, bool wasResized) {
    qorwindowcontroller_updaterect(controller_, &component, wasResized ? 1 : 0);
}

} // namespace qor
