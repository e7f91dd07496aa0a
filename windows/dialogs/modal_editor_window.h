/*
** windows/dialogs/modal_editor_window.h
** ModalEditorWindow: the modal text editor placed over a box. It is 418 x
** 260 at the anchor's top-left + 25 each way, kept inside the work area
** of the anchor's display, and follows the anchor when it moves.
*/
#pragma once

#include "windows/dialogs/modal_editor_component.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qor {

class ModalEditorWindow : public juce::ResizableWindow, public juce::ComponentMovementWatcher {
public:
    static constexpr int width = 418;
    static constexpr int height = 260;
    static constexpr int offset = 25;

    ModalEditorWindow(juce::Component *anchor, const juce::String &text, const juce::String &title,
                      bool returnConfirms);
    ~ModalEditorWindow() override;

    void getEditorText(juce::String &out) const;
    ModalEditorComponent &getEditorComponent() { return *content; }

    /* Where the window goes for an anchor at that screen point in that
       work area. */
    static juce::Point<int> placement(juce::Point<int> anchor, juce::Rectangle<int> workArea);

    void paint(juce::Graphics &g) override;
    void componentMovedOrResized(bool wasMoved, bool wasResized) override;
    void componentPeerChanged() override {}
    void componentVisibilityChanged() override {}
    using juce::ComponentMovementWatcher::componentMovedOrResized;
    using juce::ComponentMovementWatcher::componentVisibilityChanged;

private:
    juce::Component *anchor;
    ModalEditorComponent *content;
};

} // namespace qor
