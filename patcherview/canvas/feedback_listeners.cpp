/*
** patcherview/canvas/feedback_listeners.cpp
** Which listeners a canvas has, and in what order.
*/
#include "patcherview/canvas/feedback_listeners.h"

#include "patcherview/canvas/patcher_component.h"
#include "patcherview/canvas/assistance_patcher_component_listener.h"
#include "patcherview/canvas/box_io_component_listener.h"
#include "patcherview/canvas/event_probe_patcher_component_listener.h"
#include "patcherview/canvas/patchline_patcher_component_listener.h"
#include "patcherview/canvas/signal_probe_patcher_component_listener.h"
#include "patcherview/canvas/sizing_patcher_component_listener.h"

#include <memory>

namespace {
// Guides stay this long after an arrow-key move, so that a run of key
// presses keeps them up (milliseconds).
constexpr int kGuideDelay = 950;
} // namespace

void addFeedbackListeners(PatcherComponent *canvas) {
    canvas->addListener(std::make_unique<AssistancePatcherComponentListener>());
    canvas->addListener(std::make_unique<SizingPatcherComponentListener>(canvas, kGuideDelay));
    canvas->addListener(std::make_unique<SignalProbePatcherComponentListener>(canvas));
    canvas->addListener(std::make_unique<PatchlinePatcherComponentListener>(canvas));
    canvas->addListener(std::make_unique<BoxIOComponentListener>());
    canvas->addListener(std::make_unique<EventProbePatcherComponentListener>(canvas));
}
