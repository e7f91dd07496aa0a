/*
** dataview/table/cells/boxy_label.h
** The label of a label cell: edits in place on double click (when its
** cell and the client allow), and changes a number by vertical drags.
** A drag's step per pixel follows the character under the press (the
** increment rule below); the pointer is hidden during the drag, kept
** inside the display, and put back where the press began.
**
** The cell is the label's listener without being registered as one, so
** that an edit reaches it once, through textWasEdited.
*/
#pragma once

#include "dataview/table/cells/boxy_label_look_and_feel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

class DataTableComponent;

class BoxyLabel : public juce::Label, private juce::Timer {
public:
    // Removes each of its characters from what is typed or pasted.
    class DisallowedCharactersInputFilter : public juce::TextEditor::InputFilter {
    public:
        explicit DisallowedCharactersInputFilter(const juce::String &disallowed) : disallowed_(disallowed) {}
        juce::String filterNewText(juce::TextEditor &, const juce::String &newInput) override;

    private:
        juce::String disallowed_;
    };

    BoxyLabel(DataTableComponent *cell, juce::Label::Listener *listener);
    ~BoxyLabel() override;

    void setDrag(bool enabled, bool asReal);
    bool isDragEnabled() const { return dragEnabled_ != 0; }
    bool isDragging() const { return dragging_ != 0; }
    double getIncrement() const { return increment_; }

    // Opens the editor unless the label is disabled or the client says
    // the cell cannot be edited.
    void showEditor();
    void hideEditor(bool discardCurrentEditorContents);
    // Sets a text chosen outside the editor and passes it on as an edit.
    void commitText(const juce::String &text);

    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void mouseDoubleClick(const juce::MouseEvent &e) override;
    void paint(juce::Graphics &g) override;
    void inputAttemptWhenModal() override;

    void beginDrag(const juce::MouseEvent &e);
    void determineIncrement(const juce::MouseEvent &e);
    void endDrag(const juce::MouseEvent &e);

    // The step per pixel for a press at x (label pixels) over text drawn
    // in font from x0: 0.01 without a "."; 1 left of the text; over a
    // character: 1 before the point, 0.1 on it, 1 / (10 * distance) after
    // it; 0.01 past the last character.
    static double incrementAt(const juce::String &text, const juce::Font &font, float x0, float x);
    // Where a dragged pointer at p goes back to on a display of that area:
    // nothing while p lies inside the area less 10 pixels each side.
    static std::optional<juce::Point<int>> keepInside(juce::Rectangle<int> area, juce::Point<int> p);

protected:
    juce::TextEditor *createEditorComponent() override;
    void textWasEdited() override;
    void editorAboutToBeHidden(juce::TextEditor *) override;

private:
    void timerCallback() override;
    void forgetEditedCell();

    DataTableComponent *cell_;
    juce::Label::Listener *listener_;
    char dragEnabled_ = 0;
    char dragAsReal_ = 0;
    char dragging_ = 0;
    char mouseReleased_ = 1;
    int lastScreenY_ = 0;
    int integerValue_ = 0;
    double realValue_ = 0;
    double increment_ = 0.01;
    juce::MouseCursor savedCursor_;
    BoxyLabelLookAndFeel look_;
};
