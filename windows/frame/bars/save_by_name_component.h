/*
** windows/frame/bars/save_by_name_component.h
** The save-by-name strip: laid over a patcher window's frame beside the
** toolbar button that asked for it, a caption and a field holding a
** proposed name, selected and focused. Return saves under the typed name
** and shows the result for a few seconds; Escape or leaving the field
** cancels. It knows nothing of what is saved: it speaks to an owner
** object through messages ("getcount", "gettext", "getcmd",
** "savebynamereturnkey", "savebynamefocuslost",
** "savebynamedescriptionstring", "savebynamesuccessstring",
** "editclicked", "disappeartime", "cleanup"). One a frame; main thread.
*/
#pragma once

#include "windows/frame/bars/clearable_text_editor.h"
#include "windows/frame/bars/underlined_button.h"

#include "qor/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class SaveByNameComponent : public juce::Component,
                            public juce::TextEditor::Listener,
                            public juce::Button::Listener,
                            public juce::ComponentListener,
                            private juce::Timer {
public:
    static constexpr int overlayWidth = 310;
    static constexpr int captionLeft = 18;
    static constexpr int resultMs = 3000;
    static constexpr int cancelledMs = 1000;
    static constexpr int fadeMs = 400;

    explicit SaveByNameComponent(juce::Component *frame);
    ~SaveByNameComponent() override;

    void setOwner(object *owner);
    // True: shown and editing; false: the result line, then the fade.
    void activate(bool editing);

    void paint(juce::Graphics &g) override;
    void resized() override;
    void mouseExit(const juce::MouseEvent &e) override;

    void textEditorReturnKeyPressed(juce::TextEditor &) override;
    void textEditorEscapeKeyPressed(juce::TextEditor &) override;
    void textEditorFocusLost(juce::TextEditor &) override;
    void buttonClicked(juce::Button *) override;
    void componentMovedOrResized(juce::Component &, bool, bool) override;

    // What the tests read.
    ClearableTextEditor *getField() const { return field_.get(); }
    UnderlinedButton *getLink() const { return link_.get(); }
    object *getOwner() const { return owner_; }
    juce::String getCaption() const;
    bool isFading() const { return fading_; }
    bool isResultShown() const { return resultShown_; }
    void place();

private:
    void timerCallback() override;
    void leaveEditing(bool cancelled);
    void fade();
    void finishFade();
    juce::String ownerText(const char *message) const;

    juce::Component *frame_;
    std::unique_ptr<ClearableTextEditor> field_;
    std::unique_ptr<UnderlinedButton> link_;
    object *owner_ = nullptr;
    qlong count_ = 1;
    bool resultShown_ = false, finishedByReturn_ = false, cancelled_ = false;
    bool timerElapsed_ = false, fading_ = false, listening_ = false;
    uint32_t fadeStart_ = 0;
};
