/*
** windows/wind/qor_top_level_window_placement.cpp
** Where a document window stands: new windows take the least-used of six
** cascade places on the main display's work area and hold it until they
** are first moved or hidden, so that a window left where it opened keeps
** the next one from covering it; and a window whose title strip has left
** the screens is brought back onto them.
*/
#include "windows/wind/qor_top_level_window.h"

#include <array>
#include <cstdint>

namespace {

constexpr int kCascadeSlots = 6;
constexpr int kCascadeStep = 25;
constexpr int kCascadeTop = 47; // below the desktop's top panel
constexpr int kCascadeWidth = 800, kCascadeHeight = 600;
// Assumed for a title bar the window manager does not measure.
constexpr int kUnmeasuredTitleHeight = 20;

// How many windows hold each place.
std::array<int8_t, kCascadeSlots> s_wind_canons{};

int least_used_slot() {
    int slot = 0;
    for (int i = 1; i < kCascadeSlots; i++)
        if (s_wind_canons[static_cast<size_t>(i)] < s_wind_canons[static_cast<size_t>(slot)])
            slot = i;
    return slot;
}

juce::Rectangle<int> usable_area() {
    juce::Rectangle<int> area;
    for (const auto &display : juce::Desktop::getInstance().getDisplays().displays)
        area = area.isEmpty() ? display.userArea : area.getUnion(display.userArea);
    return area;
}

int shift_into(int low, int high, int areaLow, int areaHigh) {
    if (low < areaLow)
        return areaLow - low;
    if (high > areaHigh)
        return areaHigh - high;
    return 0;
}

} // namespace

void QorTopLevelWindow::takeCascadePlace() {
    const int slot = least_used_slot();
    juce::Rectangle<int> work;
    if (const auto *main = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        work = main->userArea;
    setBounds(work.getX() + kCascadeStep * slot + kCascadeStep,
              work.getY() + kCascadeStep * slot + kCascadeTop, kCascadeWidth, kCascadeHeight);
    addToDesktop(getDesktopWindowStyleFlags());
    applyWindowManagerHints();
    s_wind_canons[static_cast<size_t>(slot)]++;
    cascade_ = slot;
}

void QorTopLevelWindow::releaseCascadeSlot() {
    if (cascade_ == noCascadeSlot)
        return;
    s_wind_canons[static_cast<size_t>(cascade_)]--;
    cascade_ = noCascadeSlot;
}

void QorTopLevelWindow::moved() {
    juce::DocumentWindow::moved();
    releaseCascadeSlot();
}

void QorTopLevelWindow::moveIfOffDisplay() {
    juce::ComponentPeer *peer = getPeer();
    if (!peer || isFullScreen())
        return;
    const juce::Rectangle<int> area = usable_area();
    const auto measured = peer->getFrameSizeIfPresent();
    const juce::BorderSize<int> frame = measured ? *measured : juce::BorderSize<int>();
    int title = frame.getTop();
    if (title == 0 && (peer->getStyleFlags() & noTitleBarStyle) == 0)
        title = kUnmeasuredTitleHeight;
    const juce::Rectangle<int> strip(getX() - frame.getLeft(), getY() - title,
                                     getWidth() + frame.getLeftAndRight(), title);
    if (area.contains(strip))
        return;
    const int dx = shift_into(strip.getX(), strip.getRight(), area.getX(), area.getRight());
    int dy = 0;
    if (strip.getY() < area.getY())
        dy = area.getY() - strip.getY();
    else if (getY() > area.getBottom())
        dy = area.getBottom() - getHeight() / 2 - getY();
    setTopLeftPosition(getX() + dx, getY() + dy);
}
