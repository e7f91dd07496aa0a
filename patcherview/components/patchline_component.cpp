/*
** patcherview/components/patchline_component.cpp
** The patch line component: construction, bounds, hit test, furniture.
*/
#include "patcherview/components/patchline_component.h"

#include "patcherview/components/patchline_badge_component.h"
#include "patcherview/components/patchline_info_badge_component.h"
#include "patcherview/components/patchline_message_animation.h"
#include "patcherview/canvas/patcher_component.h"

#include "qor/symbol.h"

const juce::Identifier PatchlineComponent::PROP_PATCHLINECOMPONENT("PatchlineComponent");

static std::function<int64_t()> s_clock;

void PatchlineComponent::setMillisecondClock(std::function<int64_t()> clock) { s_clock = std::move(clock); }

int64_t PatchlineComponent::now()
{
    return s_clock ? s_clock() : (int64_t)juce::Time::getMillisecondCounter();
}

PatchlineComponent::PatchlineComponent(PatcherComponent *canvas, object *line)
    : ZoomableComponent(canvas->getZoomController()), canvas_(canvas), line_(line)
{
    getProperties().set(PROP_PATCHLINECOMPONENT, 1);
    getProperties().set(PatcherComponent::PROP_SELECTED, 0);
    setInterceptsMouseClicks(false, false);
}

PatchlineComponent::~PatchlineComponent() = default;

symbol *PatchlineComponent::getType() { return gensym("patchline"); }
void PatchlineComponent::selectionStatusChanged(bool) {}
void PatchlineComponent::paint(juce::Graphics &, const juce::AffineTransform &) {}
void PatchlineComponent::getBoundsCanvasRelative(double &x, double &y, double &w, double &h) { x = y = w = h = 0; }
bool PatchlineComponent::hitTest(int x, int y) { return hitTest(x, y, nullptr); }
bool PatchlineComponent::hitTest(int, int, int *) { return false; }
bool PatchlineComponent::intersects(const juce::Rectangle<int> &, int *) { return false; }
void PatchlineComponent::resized() {}
void PatchlineComponent::notify_linechanged() {}
void PatchlineComponent::updateBadge() {}
void PatchlineComponent::showTemporaryBadge() {}
void PatchlineComponent::updateTemporaryBadge(bool) {}
void PatchlineComponent::setMouseIsOver(bool over) { mouse_over_ = over; }
void PatchlineComponent::hiliteConnectedInletAndOutlet(bool) {}
void PatchlineComponent::getLongestSegmentCanvasRelative(double &x1, double &y1, double &x2, double &y2) { x1 = y1 = x2 = y2 = 0; }
void PatchlineComponent::movePatchlineHandleComponentToThisLine(PatchlineHandleComponent *) {}
void PatchlineComponent::watchpointGotMessage() {}
void PatchlineComponent::updatePulsation() {}
WatchpointDisplayComponent *PatchlineComponent::getWatchpointDisplay() const { return nullptr; }
void PatchlineComponent::deleteMessageAnimation() { animation_.reset(); }
