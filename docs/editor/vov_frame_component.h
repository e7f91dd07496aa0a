/*
** docs/editor/vov_frame_component.h
** `VovFrameComponent`: the content of a text editor window: the find bar
** at the top (26 pixels while shown), the editor, and the 20-pixel status
** line at the bottom. Rebuilt whole when the window's syntax changes.
*/
#pragma once

#include "qor/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class FindComponent;
class VovLineComponent;
class VovTextEditor;

class VovFrameComponent : public juce::Component {
public:
    static constexpr int statusHeight = 20;

    explicit VovFrameComponent(object *owner);
    ~VovFrameComponent() override;
    void resized() override;
    // Ctrl+G and Ctrl+Shift+G find again, forwards and backwards: in a
    // patcher window the same keys group and ungroup, so they are the
    // editor window's own rather than the menus'.
    bool keyPressed(const juce::KeyPress &key) override;
    // New text editor, find bar and status line, the old ones deleted.
    void makeEditorComponents();

    VovTextEditor &getTextEditor() const { return *editor_; }
    FindComponent &getFindBar() const { return *find_; }
    VovLineComponent &getStatusLine() const { return *status_; }

private:
    void releaseEditorComponents();

    std::unique_ptr<VovTextEditor> editor_;
    std::unique_ptr<FindComponent> find_;
    object *owner_;
    std::unique_ptr<VovLineComponent> status_;
};
