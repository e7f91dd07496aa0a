/*
** windows/system/system_windows.cpp
** The application's windows front to back, zooming and minimising them,
** and the kept state of the Windows menu that X11 does not have.
*/
#include "windows/system/system_services.h"

#include "platform/x11/window_stacking.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <vector>

namespace {

qlong s_windowsmenu_items = 0;

/* The application's windows in the toolkit's order, bottom first (the
   toolkit moves a window it brings to the front to the end). */
std::vector<juce::TopLevelWindow *> toolkit_windows() {
    std::vector<juce::TopLevelWindow *> windows;
    if (!juce::MessageManager::getInstanceWithoutCreating())
        return windows;
    juce::Desktop &desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto *w = dynamic_cast<juce::TopLevelWindow *>(desktop.getComponent(i)))
            if (w->isVisible() && w->getPeer())
                windows.push_back(w);
    return windows;
}

/* Front first: the window manager's stacking where it keeps one; windows
   it does not list stand in front, in the toolkit's order. */
std::vector<juce::TopLevelWindow *> front_to_back() {
    std::vector<juce::TopLevelWindow *> windows = toolkit_windows();
    const std::vector<unsigned long> stacking = qor::platform::window_stacking_order();
    auto rank = [&stacking](juce::TopLevelWindow *w) -> size_t {
        const auto id = reinterpret_cast<unsigned long>(w->getPeer()->getNativeHandle());
        const auto at = std::find(stacking.begin(), stacking.end(), id);
        return at == stacking.end() ? stacking.size() : size_t(at - stacking.begin());
    };
    std::stable_sort(windows.begin(), windows.end(),
                     [&rank](auto *a, auto *b) { return rank(a) < rank(b); });
    std::reverse(windows.begin(), windows.end());
    return windows;
}

void *view_of(juce::TopLevelWindow *w) {
    if (auto *resizable = dynamic_cast<juce::ResizableWindow *>(w))
        if (juce::Component *content = resizable->getContentComponent())
            return content;
    return static_cast<juce::Component *>(w);
}

/* Where the view's window stands in the list; -1 when in none. */
long index_of(const std::vector<juce::TopLevelWindow *> &windows, void *view) {
    if (!view)
        return -1;
    for (size_t i = 0; i < windows.size(); ++i)
        if (view_of(windows[i]) == view)
            return long(i);
    return -1;
}

} // namespace

extern "C" {

void *cocoa_utils_topwindow(void) {
    const auto windows = front_to_back();
    return windows.empty() ? nullptr : view_of(windows.front());
}

void *cocoa_utils_bottomwindow(void) {
    const auto windows = front_to_back();
    return windows.empty() ? nullptr : view_of(windows.back());
}

void *cocoa_utils_nextwindow(void *view) {
    const auto windows = front_to_back();
    const long at = index_of(windows, view);
    if (at < 0 || size_t(at) + 1 >= windows.size())
        return nullptr;
    return view_of(windows[size_t(at) + 1]);
}

void *cocoa_utils_prevwindow(void *view) {
    const auto windows = front_to_back();
    const long at = index_of(windows, view);
    if (at < 0)
        return nullptr;
    return view_of(at == 0 ? windows.back() : windows[size_t(at) - 1]);
}

void cocoa_utils_zoom(void *view) {
    if (!view || !juce::MessageManager::getInstanceWithoutCreating())
        return;
    auto *component = static_cast<juce::Component *>(view);
    if (auto *w = dynamic_cast<juce::ResizableWindow *>(component->getTopLevelComponent()))
        w->setFullScreen(!w->isFullScreen());
}

void cocoa_utils_miniaturizeall(void) {
    for (juce::TopLevelWindow *w : toolkit_windows())
        if (juce::ComponentPeer *peer = w->getPeer())
            peer->setMinimised(true);
}

void cocoa_utils_updatewindowsmenu(void) { s_windowsmenu_items = 1; }

} // extern "C"

namespace qor {

qlong system_windowsmenu_itemcount() { return s_windowsmenu_items; }

} // namespace qor
