/*
** docs/codebox/code_box_component.h
** `CodeBoxComponent`: the code box in one view: a frame with a title bar,
** a bottom bar holding the compile icon, and the code editor with its
** annotations inside. Presses on the frame reach the box's component in
** the view as if made on the box; the editor takes its own events.
*/
#pragma once

#include "docs/editor/vov_text_editor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>

struct t_codebox;

class CodeBoxComponent : public juce::Component,
                         public VovCodeEditorComponent::VovListener,
                         private juce::CodeDocument::Listener {
public:
    explicit CodeBoxComponent(t_codebox *owner);
    ~CodeBoxComponent() override;

    void mouseMove(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void paint(juce::Graphics &g) override;
    void resized() override;
    void evaluate() override;

    void zoomTo(float zoom);
    void setMargin(int margin) { margin_ = margin; }
    void setInsidebar(bool insidebar) { insidebar_ = insidebar; }
    float getZoom() const { return zoom_; }
    bool isHovering() const { return hover_; }
    // Whether a point of this component lies on the compile icon.
    bool isOnCompileIcon(juce::Point<float> p) const;

    VovTextEditor &getTextEditor() const { return *editor_; }
    VovCodeEditorComponent &getCodeEditor() const { return editor_->getCodeEditor(); }

    // The text loaded from the box: the undo history cleared, the save
    // point set, and the document counted as unchanged.
    void loadText(const juce::String &text);
    // The box's change number of this view's last edit; 0 when its text
    // is the box's own.
    uint64_t getChangeStamp() const { return changeStamp_; }

    // The compile icon drawing all components share, loaded once.
    static std::unique_ptr<juce::Drawable> m_compile;

private:
    void codeDocumentTextInserted(const juce::String &, int) override { documentChanged(); }
    void codeDocumentTextDeleted(int, int) override { documentChanged(); }
    void documentChanged();
    void loadCompileIcon();
    void forward(const juce::MouseEvent &e, void (juce::Component::*handler)(const juce::MouseEvent &));
    float barHeight() const { return 16.0f * zoom_ + 1.0f; }

    t_codebox *owner_;
    std::unique_ptr<VovTextEditor> editor_;
    int margin_ = 0;
    float zoom_ = 1.0f;
    float baseFontHeight_;
    bool hover_ = false;
    bool pressed_ = false;
    bool insidebar_ = false;
    bool forwarding_ = false;
    bool loading_ = false;
    uint64_t changeStamp_ = 0;
};
