/*
** windows/frame/bars/mouse_hider.cpp
** The application's one pointer hider.
*/
#include "windows/frame/bars/mouse_hider.h"

#include "windows/system/system_services.h"

namespace {

// Keeps one lazily made object that hides the pointer and listens to the whole desktop only while
// it is hidden, so that mouse use over any of the program's components brings it back through
// showCursor().
MouseHider *g_instance = nullptr;

juce::Point<float> screen_position(const juce::MouseEvent &e) {
    // Global events arrive in the coordinates of the component under the mouse, while hidden_at_
    // is in screen coordinates.
    return e.eventComponent ? e.eventComponent->localPointToGlobal(e.position) : e.position;
}

} // namespace

MouseHider *MouseHider::getInstance() {
    if (!g_instance)
        g_instance = new MouseHider();
    return g_instance;
}

MouseHider::~MouseHider() {
    // Takes this object off the desktop's listeners before it is gone.
    showCursor();
    if (g_instance == this)
        g_instance = nullptr;
}

void MouseHider::hideUntilMouseMoves() {
    if (hidden_)
        return;
    juce::Desktop &desktop = juce::Desktop::getInstance();
    desktop.addGlobalMouseListener(this);
    hidden_at_ = desktop.getMainMouseSource().getScreenPosition();
    cocoa_utils_hidecursor();
    hidden_ = true;
}

void MouseHider::showCursor() {
    if (!hidden_)
        return;
    juce::Desktop::getInstance().removeGlobalMouseListener(this);
    cocoa_utils_showcursor();
    hidden_ = false;
}

void MouseHider::mouseMove(const juce::MouseEvent &e) {
    if (screen_position(e).getDistanceFrom(hidden_at_) > 3.0f)
        showCursor();
}

void MouseHider::mouseDown(const juce::MouseEvent &) { showCursor(); }

void MouseHider::mouseDrag(const juce::MouseEvent &) { showCursor(); }
