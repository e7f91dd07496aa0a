/*
** windows/frame/bars/clearable_text_editor.h
** The one-line search field of the find bar, the toolbar's search and the
** save-by-name field: a rounded field around an inner text editor, with
** an optional magnifying glass at the left and an optional clear button
** at the right that empties the text (telling the inner editor's
** listeners, as typing would). Main thread only.
*/
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class ClearableTextEditor;

class ClearableTextEditorListener {
public:
    virtual ~ClearableTextEditorListener() = default;
    virtual void clearButtonClicked(ClearableTextEditor *) {}
    virtual void searchMenuItemChosen(ClearableTextEditor *, int) {}
};

class ClearableTextEditor : public juce::Component, public juce::TextEditor::Listener {
public:
    // The inner editor takes the focus only on a click when `unfocused`.
    explicit ClearableTextEditor(bool unfocused);
    ~ClearableTextEditor() override;

    juce::TextEditor *getEditor() const { return editor_.get(); }
    void setMargins(int left, int top);
    void setTextColour(juce::Colour colour);
    void setEmptyTextColour(juce::Colour colour);
    void setEmptyText(const juce::String &text);
    void setHighlightBackgroundColour(juce::Colour colour);
    void setBackgroundColour(juce::Colour colour) { background_ = colour; }
    void setMagnifyingGlassColour(juce::Colour colour) { glass_colour_ = colour; }
    void setHasClearButton(bool has);
    void setHasMagnifyingGlass(bool has) { glass_shown_ = has; }
    // The one listener; the field never calls it itself.
    void addClearableTextEditorListener(ClearableTextEditorListener *listener) {
        listener_ = listener;
    }
    ClearableTextEditorListener *getClearableTextEditorListener() const { return listener_; }
    bool isClearButtonShown() const { return clear_shown_; }

    void resized() override;
    void paint(juce::Graphics &) override;
    void mouseDown(const juce::MouseEvent &) override;
    void mouseUp(const juce::MouseEvent &) override;
    void focusOfChildComponentChanged(FocusChangeType) override;
    void textEditorTextChanged(juce::TextEditor &) override;

private:
    bool inClearButton(juce::Point<int> p) const;
    // Recomputes whether the clear button shows; true when that changed.
    bool updateClearButton();

    std::unique_ptr<juce::TextEditor> editor_;
    ClearableTextEditorListener *listener_ = nullptr;
    bool clear_enabled_ = false;
    bool clear_shown_ = false;
    bool glass_shown_ = false;
    juce::Colour background_ = juce::Colours::white;
    juce::Colour glass_colour_;
    juce::Colour empty_text_colour_ = juce::Colours::black.brighter(0.75f);
    juce::Colour highlight_;
    bool clear_pressed_ = false;
    juce::String empty_text_;
};
