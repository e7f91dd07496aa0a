#pragma once
// Drives a modal dialog as a person would: a callback posted before the
// modal wait looks for the dialog's window on the desktop and, once it
// shows, acts on it (types, presses a button). When no such window shows
// up it gives up and ends whatever is modal, so that the test fails
// rather than waits for ever.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace qor::test {

template <typename Window> struct DialogDriver {
    std::function<void(Window &)> act;
    bool acted = false;
    int tries = 0;

    explicit DialogDriver(std::function<void(Window &)> a) : act(std::move(a)) { post(); }

    void post() {
        juce::MessageManager::callAsync([this] { look(); });
    }
    void look() {
        auto &desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); i++) {
            auto *window = dynamic_cast<Window *>(desktop.getComponent(i));
            if (window && window->isShowing() && window->isCurrentlyModal()) {
                acted = true;
                act(*window);
                return;
            }
        }
        if (++tries < 20000)
            post();
        else if (auto *modal = juce::ModalComponentManager::getInstanceWithoutCreating())
            modal->cancelAllModalComponents();
    }
};

// The first child of type T, depth first, that the test accepts.
template <typename T>
T *find_child(juce::Component &root, const std::function<bool(T &)> &accept = nullptr) {
    for (juce::Component *child : root.getChildren()) {
        if (auto *t = dynamic_cast<T *>(child); t && (!accept || accept(*t)))
            return t;
        if (T *t = find_child<T>(*child, accept))
            return t;
    }
    return nullptr;
}

inline juce::Button *button_named(juce::Component &root, const juce::String &text) {
    return find_child<juce::Button>(root,
                                    [&](juce::Button &b) { return b.getButtonText() == text; });
}

} // namespace qor::test
