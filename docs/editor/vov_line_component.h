/*
** docs/editor/vov_line_component.h
** `VovLineComponent`: the editor window's status line: the line under
** the pointer ("Cursor Line"), the caret's line ("Insertion Point
** Line"), and the owner's error status, right-justified; a click on an
** error status that names a "line" selects that line.
*/
#pragma once

#include "qor/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

class VovTextEditor;

class VovLineComponent : public juce::Component, public juce::ChangeListener {
public:
    VovLineComponent(object *owner, VovTextEditor &editor);
    ~VovLineComponent() override = default;

    void mouseMove(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void paint(juce::Graphics &g) override;
    void changeListenerCallback(juce::ChangeBroadcaster *) override;

    // True when the caret's line changed since last read.
    bool getCaretPosition();
    juce::String getErrorStatus() const;
    int errorStatusWidth(const juce::String &text) const;
    bool mouseOverErrorStatus(const juce::MouseEvent &e) const;
    void selectErrorStatusLine();
    // The left text as painted: pointer line and caret line.
    juce::String leftText() const;

    int getMouseLine() const { return mouseLine_; }
    int getCaretLine() const { return caretLine_; }
    bool isMouseOverError() const { return mouseOverError_; }

private:
    juce::Font font() const;

    object *owner_;
    VovTextEditor &editor_;
    int mouseLine_ = -1;
    int caretLine_ = -1;
    bool mouseOverError_ = false;
};
