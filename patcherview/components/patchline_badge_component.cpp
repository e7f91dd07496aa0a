/*
** patcherview/components/patchline_badge_component.cpp
** The watchpoint or disabled badge of a line: where it sits, what it
** shows and in which colours.
*/
#include "patcherview/components/patchline_badge_component.h"

#include "patcherview/canvas/patcher_component.h"
#include "patcherview/components/patchline_component.h"
#include "patcherview/components/patchline_watch.h"

#include "styles/colors/jcolor_juce.h"

#include "qor/jgraphics.h"
#include "boxes/lines/patchline_shape.h"
#include "boxes/lines/patchline_types.h"

#include "qor/object.h"
#include "qor/patchline.h"
#include "qor/symbol.h"

// Draws a small disc at the midpoint of a line's longest segment and moves it when the line
// broadcasts a change. The constructor subscribes to the line, so the line component has to
// outlive its badge. Painting caches nothing: computeLook derives visibility, text and colours
// afresh from the line, the lock and the tracing state. The colours are static, so making one
// badge also changes what existing badges use at their next paint.
juce::Colour PatchlineBadgeComponent::monitorColour, PatchlineBadgeComponent::breakColour,
    PatchlineBadgeComponent::postColour, PatchlineBadgeComponent::disabledColour;

namespace {

constexpr float kShadowAlpha = 0.6f;
constexpr int kShadowRadius = 2;
constexpr float kTracingAlpha = 1.0f, kQuietAlpha = 0.4f;

// Each badge made reads the colours again: a theme change reaches the
// next badge.
void read_colours() {
    jcolor_getjucecolor(gensym("patchline_badge_monitor"), PatchlineBadgeComponent::monitorColour);
    jcolor_getjucecolor(gensym("patchline_badge_break"), PatchlineBadgeComponent::breakColour);
    jcolor_getjucecolor(gensym("patchline_badge_post"), PatchlineBadgeComponent::postColour);
    jcolor_getjucecolor(gensym("patchline_badge_disabled"),
                        PatchlineBadgeComponent::disabledColour);
}

} // namespace

PatchlineBadgeComponent::PatchlineBadgeComponent(PatchlineComponent *line)
    : ZoomableComponent(line->getZoomController()), line_(line) {
    read_colours();
    shadow_.setShadowProperties(
        juce::DropShadow(juce::Colours::black.withAlpha(kShadowAlpha), kShadowRadius, {}));
    setComponentEffect(&shadow_);
    setInterceptsMouseClicks(false, false);
    line_->addChangeListener(this);
}

// The effect is a member that the base component refers to only by pointer, so it is detached
// here, before shadow_ is destroyed ahead of the base class.
PatchlineBadgeComponent::~PatchlineBadgeComponent() {
    line_->removeChangeListener(this);
    setComponentEffect(nullptr);
}

void PatchlineBadgeComponent::getBoundsCanvasRelative(double &x, double &y, double &w, double &h) {
    double x1, y1, x2, y2;
    line_->getLongestSegmentCanvasRelative(x1, y1, x2, y2);
    const double cx = (x1 + x2) / 2, cy = (y1 + y2) / 2, d = diameter_;
    // The disc is centred on the midpoint, while the bounds get two spare units at the right and
    // bottom. A midpoint of (50, 30) with diameter 16 gives x 42, y 22 and a side of 18.
    x = cx - d / 2;
    y = cy - d / 2;
    w = h = d + 2;
    // Without a path, distance_ keeps its previous value.
    if (t_jpath *path = jpatchline_getpath(line_->getPatchline()))
        distance_ = float(jgraphics_path_getnearestpoint(path, cx, cy, nullptr, nullptr));
}

void PatchlineBadgeComponent::changeListenerCallback(juce::ChangeBroadcaster *) {
    updateComponentBounds();
}

PatchlineBadgeComponent::Look PatchlineBadgeComponent::computeLook() const {
    Look look;
    object *line = line_->getPatchline();
    const bool locked = line_->getPatcherComponent()->getLocked();
    const bool disabled = patchline_disabled(line), tracing = patchline_tracing();
    // On a locked canvas a hidden line shows no badge, and with tracing off only a disabled line
    // does. An unlocked canvas shows the badge in both cases.
    if ((patchline_hidden(line) && locked) || (!tracing && locked && !disabled))
        return look;
    look.visible = true;
    look.alpha = tracing ? kTracingAlpha : kQuietAlpha;
    const PatchlineWatch watch = patchline_watch(line);
    if (disabled)
        look.text = "x";
    else if (watch.present && watch.id != -1)
        look.text = juce::String(watch.id);
    const qlong flags = disabled || !watch.present ? 0 : watch.flags;
    // This is an exact match, so adding POST (flags 7) falls through to the plain break colour.
    // MONITOR with POST (5) takes the post colour.
    if (flags == (PATCHLINE_WATCH_MONITOR | PATCHLINE_WATCH_BREAK)) {
        look.fill = monitorColour;
        // The centre is dimmed here because the common step below dims only the fill.
        look.centre = breakColour.withMultipliedAlpha(look.alpha);
        look.hasCentre = true;
    } else if (disabled || (flags & PATCHLINE_WATCH_BREAK)) {
        look.fill = breakColour;
    } else if ((flags & PATCHLINE_WATCH_MONITOR) && (flags & PATCHLINE_WATCH_POST)) {
        look.fill = postColour;
    } else if (flags & PATCHLINE_WATCH_MONITOR) {
        look.fill = monitorColour;
    } else {
        look.fill = disabledColour;
    }
    look.fill = look.fill.withMultipliedAlpha(look.alpha);
    look.textColour =
        (flags != 0 || disabled ? juce::Colours::white : juce::Colours::darkgrey)
            .withMultipliedAlpha(look.alpha);
    return look;
}

void PatchlineBadgeComponent::paint(juce::Graphics &g, const juce::AffineTransform &t) {
    const Look look = computeLook();
    if (!look.visible)
        return;
    const float d = diameter_;
    g.addTransform(t);
    g.setColour(look.fill);
    g.fillEllipse(0, 0, d, d);
    if (look.hasCentre) {
        g.setColour(look.centre);
        // The inner disc is concentric: at diameter 16 it starts at 3.2 and is 9.6 wide, leaving a
        // 3.2 ring.
        g.fillEllipse(0.2f * d, 0.2f * d, 0.6f * d, 0.6f * d);
    }
    g.setFont(juce::Font("Arial", look.text.length() > 1 ? 12.0f : 14.0f, juce::Font::bold));
    g.setColour(look.textColour);
    g.drawText(look.text, juce::Rectangle<float>(0, 0, d, d), juce::Justification::centred, false);
}
