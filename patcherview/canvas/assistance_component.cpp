/*
** patcherview/canvas/assistance_component.cpp
** The assistance bubble: a ring on the inlet's or outlet's centre on
** screen, its body clear of the box and leaning away from a pending
** line, in the assistance colours with a lamp in the colour of the inlet
** or outlet.
*/
#include "patcherview/canvas/assistance_component.h"

#include "patcherview/canvas/canvas_clue.h"
#include "patcherview/canvas/patcher_component.h"
#include "patcherview/components/box_component.h"

#include "boxes/base/box_record.h"
#include "graphics/bubbles/my_bubble_message_component.h"
#include "styles/colors/jcolor_juce.h"

#include "qor/attr.h"
#include "qor/geometry.h"
#include "qor/jbox.h"
#include "qor/object.h"
#include "qor/preferences.h"
#include "qor/symbol.h"

namespace {

// Builds the assistance for the inlet or outlet under the pointer, working from what the canvas
// reports as near rather than from arguments. The constructor only stores the canvas; show() then
// turns the box's geometry into screen coordinates, fetches the text and sets up a separate
// desktop bubble. Destroying the component ends the display, so its lifetime is that of the
// assistance.
juce::Colour theme(const char *name) {
    juce::Colour c;
    jcolor_getjucecolor(gensym(name), c);
    return c;
}
} // namespace

AssistanceComponent::AssistanceComponent(PatcherComponent *canvas) : canvas_(canvas) {
    setInterceptsMouseClicks(false, false);
}

AssistanceComponent::~AssistanceComponent() {
    // The bubble is a desktop window and not a child, so it would outlive this component; it is
    // told to fade and delete itself.
    if (auto *bubble = getBubble())
        bubble->fadeOutAndDelete();
    if (to_clue_)
        canvas_clue_clear();
}

// Null before show() has made a bubble and also once the bubble has been deleted, since the safe
// pointer clears itself.
MyBubbleMessageComponent *AssistanceComponent::getBubble() const {
    return dynamic_cast<MyBubbleMessageComponent *>(bubble_.getComponent());
}

void AssistanceComponent::show() {
    auto *near = dynamic_cast<BoxComponent *>(canvas_->getMouseNearComponent());
    const int hit = canvas_->getMouseNearType();
    // The canvas is asked afresh because the pointer may have moved on during the delay; 2 is an
    // inlet, 3 an outlet.
    if (!near || (hit != 2 && hit != 3))
        return;
    const bool outlet = hit == 3;
    const long index = canvas_->getMouseNearIndex();
    object *box = near->getBox();
    qrect r = {0, 0, 0, 0}, io = {0, 0, 0, 0};
    jbox_get_patching_rect(box, &r);
    if (jbox_ioplacement(box, nullptr, index, &io, nullptr, outlet ? 1 : 0) != 0)
        return;
    juce::Point<int> anchor, top_left, bottom_right;
    // The inlet's rectangle is relative to the box: with the box at x 100 and an inlet at 10, 8
    // wide, the anchor is 114 before conversion to screen.
    canvas_->canvasToScreen(r.x + io.x + io.width / 2, r.y + io.y + io.height / 2, anchor.x,
                            anchor.y);
    canvas_->canvasToScreen(r.x, r.y, top_left.x, top_left.y);
    canvas_->canvasToScreen(r.x + r.width, r.y + r.height, bottom_right.x, bottom_right.y);
    const auto avoid = juce::Rectangle<int>::leftTopRightBottom(top_left.x, top_left.y,
                                                                bottom_right.x, bottom_right.y);

    // Leaning away from a line being drawn, so it does not cover it.
    int bias = 0;
    const std::vector<object *> &pending = canvas_->getPendingLines();
    if (!pending.empty()) {
        qrect line = {0, 0, 0, 0};
        object_attr_get_rect(pending.front(), gensym("patching_rect"), &line);
        // Only the first pending line counts. With the box at x 200, a line at 100 gives 1; one at
        // 190, 50 wide, fails the first test but reaches 240 and gives -1.
        if (line.x < r.x - 20)
            bias = 1;
        else if (r.x < line.x + line.width)
            bias = -1;
    }
    char text[512] = "", cold = 0;
    assist_getstring(box, outlet ? 2 : 1, index, text, &cold);
    const juce::Colour indicator =
        theme(outlet ? "patcher_outlet" : cold ? "patcher_cool_inlet" : "patcher_hot_inlet");

    auto *bubble = getBubble();
    if (!bubble) {
        bubble = new MyBubbleMessageComponent;
        bubble->addToDesktop(MyBubbleComponent::kDesktopFlags);
        bubble->setAlwaysOnTop(true);
        bubble_ = bubble;
    }
    bubble->setFadeTimes(0, 0);
    bubble->setUseCircle(true, float(3 * canvas_->getZoomFactor()), outlet, cold != 0);
    bubble->setShowArrow(false);
    bubble->setBias(bias);
    const juce::Colour background = theme("assistance_background");
    bubble->setColours(background, background, background.darker(0.15f).withAlpha(1.0f));
    bubble->setTextColour(theme("assistance_text"));
    bubble->setUseActivityIndicator(true, juce::Colour(40, 40, 40), indicator, false);
    bubble->setRound(4);
    // With the preference at 0 the text goes to the clue window, and to_clue_ makes the destructor
    // clear it again; showAt() still runs.
    if (preferences_getlong("assistance") == 0) {
        bubble->setShowBubble(false);
        object *o = jbox_get_object(box);
        canvas_clue_write(o ? object_classname(o)->name : "", text);
        to_clue_ = true;
    }
    bubble->showAt(anchor, avoid, juce::String::fromUTF8(text));
}
