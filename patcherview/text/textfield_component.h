/*
** patcherview/text/textfield_component.h
** The text of a box in one view: while the box is not edited it paints
** the box's text field; while it is, it owns an editor laid exactly over
** the text area, decides when clicks start an edit and, at its end, hands
** the text back to the box, as an undoable transaction of the patcher's
** editing controller where the field is edited in unlocked patchers.
*/
#pragma once

#include "patcherview/components/zoomable_component.h"

#include "qor/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class AutoCompletionComponent;
class BoxComponent;
class TextfieldTextEditor;

class TextfieldComponent : public ZoomableComponent, public juce::TextEditor::Listener {
public:
    // undoable: the field is edited in unlocked patchers ("editwhenunlocked"),
    // so a commit is a transaction of the editing controller.
    TextfieldComponent(BoxComponent *box, object *textfield, bool undoable);
    ~TextfieldComponent() override;

    using ZoomableComponent::paint;
    void paint(juce::Graphics &g, const juce::AffineTransform &transform) override;
    void getBoundsCanvasRelative(double &x, double &y, double &w, double &h) override;

    void textEditorTextChanged(juce::TextEditor &) override;
    void textEditorReturnKeyPressed(juce::TextEditor &) override;
    void textEditorEscapeKeyPressed(juce::TextEditor &) override;
    void textEditorFocusLost(juce::TextEditor &) override;
    void textEditorSelectionChanged(juce::TextEditor &) override;

    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void resized() override;

    void beginEdit(const juce::KeyPress *key);
    void endEdit();
    // Closes the editor and hands nothing to the box: for a box that is
    // going, whose text goes with it.
    void abandonEdit();
    // The field's settings or text changed: parameters, bounds, font and
    // text are applied again.
    void somethingChanged();
    void showAutocompletion();
    bool canCutOrCopy() const;
    void editorKeyPressed(const juce::KeyPress &key);
    void editorMouseDown();
    // The completion pop-up's hooks; without a pop-up they take nothing.
    bool handleSpaceBar();
    bool handleUpOrDownArrowKey(const juce::KeyPress &key);
    bool handleTabKey(const juce::KeyPress &key);
    // Clicks reach this component exactly while editing, or on an
    // edit-on-click field in a locked patcher.
    void updateMouseInterception();

    // Called by the editor on every change of its text, synchronously.
    void editorTextChanged();

    bool isEditing() const { return editor_ != nullptr; }
    TextfieldTextEditor *getEditor() const { return editor_.get(); }
    BoxComponent *getBoxComponent() const { return box_; }
    object *getTextfield() const { return textfield_; }
    bool isUndoable() const { return undoable_; }
    AutoCompletionComponent *getAutoCompletion() const { return autocompletion_.get(); }
    bool hasChanged() const { return changed_; }

private:
    object *view() const;
    bool patcherLocked() const;
    void applyParameters();
    void applyFont();
    void applyColours();
    void applyText();
    void closeEditor();
    void commit();
    void createAutoCompletion();
    bool completionListShowing() const;

    BoxComponent *box_;
    std::unique_ptr<TextfieldTextEditor> editor_;
    object *textfield_;
    bool updating_ = false;
    bool changed_ = false;
    juce::String began_with_; // the text when the edit began
    bool undoable_ = false;
    bool began_on_click_ = false;
    // Made on the first key of an edit when the box supplies a completion
    // object; deleted when the edit ends.
    std::unique_ptr<AutoCompletionComponent> autocompletion_;
};
