/*
** docs/lessons/lesson_bubble.cpp
** The bubble over a level square of the lesson browser: the lesson's
** state, title and time, below the square, hidden 2.5 seconds after it
** shows. The browser owns its one bubble and deletes it when it goes, so
** the bubble's timer never fires for a browser that is gone.
*/
#include "docs/lessons/lesson_bubble.h"

#include "graphics/lookandfeel/theme_colour.h"

#include "qor/attr.h"
#include "qor/jbox.h"
#include "qor/patcherview.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <string>

namespace {

// Both fonts use the face from qor::lesson_fontname(), so getContentSize measures the title in the
// face that paintContent draws it in.
juce::Font system_font(float points, bool bold) {
    return juce::Font(qor::lesson_fontname(), points, bold ? juce::Font::bold : juce::Font::plain);
}

juce::Colour colour_of(const jrgba &c) {
    return juce::Colour::fromFloatRGBA(float(c.red), float(c.green), float(c.blue), float(c.alpha));
}

} // namespace

// The lesson pointer is kept as it is and read again at each paint, so the lesson must outlive the
// bubble. The background colour is set on the default look and feel, not on this bubble, so other
// bubbles drawn with that look take it too.
LessonBubble::LessonBubble(_lesson *lesson) : lesson_(lesson) {
    juce::LookAndFeel::getDefaultLookAndFeel().setColour(juce::BubbleComponent::backgroundColourId,
                                                         qor::theme_colour("toolbar_background_inactive"));
    setAllowedPlacement(juce::BubbleComponent::below);
}

LessonBubble::~LessonBubble() { stopTimer(); }

// The title is measured in the bold 14 point font it is painted with; change both together. A
// measured width of 100.4 gives 115 and is raised to the minimum of 130, while 200.6 gives 215.
// The height is fixed and holds the three text rows, the last of which ends at 60.
void LessonBubble::getContentSize(int &w, int &h) {
    const char *title = lesson_->title ? lesson_->title->name : "";
    const float width = system_font(14, true).getStringWidthFloat(juce::String::fromUTF8(title));
    w = std::max(int(width + 15), 130);
    h = 78;
}

void LessonBubble::paintContent(juce::Graphics &g, int w, int) {
    qlong state = 0;
    // The state is asked for at paint time, so a repaint shows the lesson's present state and not
    // the one it had when the bubble was made.
    lesson_status(lesson_, nullptr, &state);
    jrgba c{0, 0, 0, 1};
    lesson_colorforstate(state, &c);
    g.setColour(colour_of(c));
    g.setFont(system_font(13, false));
    g.drawText(juce::String::fromUTF8(lesson_statetext(state)), 5, 3, w - 3, 15, juce::Justification::centredLeft,
               true);
    g.setColour(qor::theme_colour("patcherbrowser_results_textcolor"));
    g.setFont(system_font(14, true));
    std::string title = lesson_->title ? lesson_->title->name : "";
    if (title.size() > 255)
        title.resize(255);
    g.drawText(juce::String::fromUTF8(title.c_str()), 5, 20, w - 3, 18, juce::Justification::centredLeft, true);
    // A time of zero leaves the third row empty; the content height stays the same.
    if (lesson_->estimatedtime) {
        char text[64];
        std::snprintf(text, sizeof text, "%ld minutes", long(lesson_->estimatedtime));
        g.setFont(system_font(13, false));
        g.drawText(juce::String::fromUTF8(text), 5, 45, w - 3, 15, juce::Justification::centredLeft, true);
    }
}

// A JUCE timer repeats until it is stopped, so stopping it here makes the hiding happen once. The
// bubble is hidden, not deleted: it stays with the browser until the next track or deletebubble
// call.
void LessonBubble::timerCallback() {
    stopTimer();
    setVisible(false);
}

void lessonbrowser_deletebubble(_lessonbrowser *x) {
    delete x->bubble;
    // Clearing the pointer lets this be called again with no bubble, as lessonbrowser_track does
    // the first time.
    x->bubble = nullptr;
}

void lessonbrowser_track(_lessonbrowser *x, object *view, qlong level, qlong index, _lesson *lesson) {
    lessonbrowser_deletebubble(x);
    auto *bubble = new LessonBubble(lesson);
    // A temporary window that takes no keys: the keys stay with the view.
    bubble->addToDesktop(juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresKeyPresses);
    // The browser takes the bubble before the position is worked out, so the early return below
    // leaves an invisible bubble that is still owned and gets deleted later.
    x->bubble = bubble;
    qrect bar{};
    // Only levels 0 to 2 have a bar; for another level the rectangle stays all zero.
    if (object *barbox = level >= 0 && level < 3 ? x->lists->levels[level].bar : nullptr)
        jbox_get_patching_rect(barbox, &bar);
    double sx = 0, sy = 0;
    // Squares lie 21 units apart and the arrow points 8 units into one, at the bar's lower edge.
    // With the bar at x 100, index 2 gives 100 + 42 + 8 = 150.
    if (!view || patcherview_canvas_to_screen(view, bar.x + 21.0 * double(index) + 8, bar.y + bar.height, &sx,
                                              &sy) != QERR_NONE)
        return;
    bubble->setPosition(juce::Point<int>(int(sx), int(sy)), 10);
    bubble->setVisible(true);
    bubble->startTimer(2500);
}

namespace qor {

juce::Component *lessonbrowser_bubble(_lessonbrowser *x) { return x ? x->bubble : nullptr; }

} // namespace qor
