/*
** windows/wind/qor_top_level_window_placement.cpp
** Where a document window stands: new windows take the least-used of six
** cascade places on the main display's work area and hold it until they
** are first moved or hidden, so that a window left where it opened keeps
** the next one from covering it; a window shown for the first time lies
** wholly inside the work area, its window manager's frame included; and a
** window whose title strip has left the screens is brought back onto them.
**
** The work area is the displays' less what the window manager keeps for
** its panels. The manager's frame is known to the toolkit only once the
** window is mapped, and the toolkit places a window whose frame it does
** not know as if it had none: the manager then puts the frame where the
** window was meant to be and the window itself lower and to the right.
** So before the first showing the manager is asked for the frame, and the
** toolkit is made to read it, so that the window lands where it is put.
*/
#include "windows/wind/qor_top_level_window.h"

#include "platform/x11/window_manager_geometry.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

namespace {

constexpr int kCascadeSlots = 6;
constexpr int kCascadeStep = 25;
constexpr int kCascadeTop = 47; // below the desktop's top panel
constexpr int kCascadeWidth = 800, kCascadeHeight = 600;
// Assumed for a title bar the window manager does not measure.
constexpr int kUnmeasuredTitleHeight = 20;
// How long a window manager that tells frames beforehand may take.
constexpr int kFrameAnswerMs = 500;

// How many windows hold each place.
std::array<int8_t, kCascadeSlots> s_wind_canons{};

int least_used_slot() {
    int slot = 0;
    for (int i = 1; i < kCascadeSlots; i++)
        if (s_wind_canons[static_cast<size_t>(i)] < s_wind_canons[static_cast<size_t>(slot)])
            slot = i;
    return slot;
}

std::optional<juce::Rectangle<int>> manager_work_area() {
    qor::platform::ScreenArea a;
    if (!qor::platform::window_manager_work_area(a))
        return std::nullopt;
    return juce::Rectangle<int>(a.x, a.y, a.width, a.height);
}

juce::Rectangle<int> work_area_of(const juce::Displays::Display &display,
                                  const std::optional<juce::Rectangle<int>> &managed) {
    if (managed) {
        const juce::Rectangle<int> left = display.userArea.getIntersection(*managed);
        if (!left.isEmpty())
            return left;
    }
    return display.userArea;
}

juce::Rectangle<int> usable_area() {
    const auto managed = manager_work_area();
    juce::Rectangle<int> area;
    for (const auto &display : juce::Desktop::getInstance().getDisplays().displays) {
        const juce::Rectangle<int> work = work_area_of(display, managed);
        area = area.isEmpty() ? work : area.getUnion(work);
    }
    return area;
}

int shift_into(int low, int high, int areaLow, int areaHigh) {
    if (low < areaLow)
        return areaLow - low;
    if (high > areaHigh)
        return areaHigh - high;
    return 0;
}

// One axis of keepInside: the span moved within the area's, and cut to
// it when longer.
std::pair<int, int> span_inside(int start, int length, int areaStart, int areaLength) {
    length = std::min(length, areaLength);
    start = std::clamp(start, areaStart, areaStart + areaLength - length);
    return {start, length};
}

} // namespace

juce::Rectangle<int> QorTopLevelWindow::keepInside(juce::Rectangle<int> outer,
                                                   juce::Rectangle<int> area) {
    if (area.isEmpty())
        return outer;
    const auto [x, width] = span_inside(outer.getX(), outer.getWidth(), area.getX(), area.getWidth());
    const auto [y, height] =
        span_inside(outer.getY(), outer.getHeight(), area.getY(), area.getHeight());
    return {x, y, width, height};
}

juce::Rectangle<int> QorTopLevelWindow::workAreaFor(juce::Rectangle<int> bounds) {
    const juce::Displays &displays = juce::Desktop::getInstance().getDisplays();
    const juce::Displays::Display *display =
        bounds.isEmpty() ? displays.getPrimaryDisplay() : displays.getDisplayForRect(bounds);
    if (!display)
        display = displays.getPrimaryDisplay();
    return display ? work_area_of(*display, manager_work_area()) : juce::Rectangle<int>();
}

void QorTopLevelWindow::takeCascadePlace() {
    const int slot = least_used_slot();
    const juce::Rectangle<int> work = workAreaFor({});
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

// Placing the window where it first shows is part of taking its place.
void QorTopLevelWindow::moved() {
    juce::DocumentWindow::moved();
    if (placing_ == 0)
        releaseCascadeSlot();
}

juce::BorderSize<int> QorTopLevelWindow::getWindowManagerFrame() const {
    juce::ComponentPeer *peer = getPeer();
    if (!peer)
        return {};
    if (const auto measured = peer->getFrameSizeIfPresent(); measured && !measured->isEmpty())
        return *measured;
    if ((peer->getStyleFlags() & juce::ComponentPeer::windowHasTitleBar) == 0)
        return {};
    int e[4] = {0, 0, 0, 0}; // left, right, top, bottom
    if (!qor::platform::window_frame_extents(
            static_cast<unsigned long>(reinterpret_cast<uintptr_t>(peer->getNativeHandle())), e,
            kFrameAnswerMs))
        return {};
    return {e[2], e[0], e[3], e[1]};
}

void QorTopLevelWindow::placeOnScreen() {
    juce::ComponentPeer *peer = getPeer();
    if (!peer || isFullScreen())
        return;
    const juce::BorderSize<int> frame = getWindowManagerFrame();
    const juce::Rectangle<int> outer = frame.addedTo(getBounds());
    takePlaceInFrame(frame.subtractedFrom(keepInside(outer, workAreaFor(outer))), frame);
}

void QorTopLevelWindow::takePlaceInFrame(juce::Rectangle<int> place,
                                         juce::BorderSize<int> frame) {
    juce::ComponentPeer *peer = getPeer();
    if (!peer)
        return;
    const auto known = peer->getFrameSizeIfPresent();
    ++placing_;
    // The toolkit reads the frame after each change of the bounds: one it
    // does not know yet is read with a change of size the window is not
    // shown with, so that the place is then taken with the frame around it.
    if (!frame.isEmpty() && (!known || known->isEmpty()))
        setBounds(getBounds().withWidth(getWidth() + 1));
    setBounds(place);
    --placing_;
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
