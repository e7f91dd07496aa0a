/*
** docs/markup/hypertext_component.h
** The hypertext view: a read-only text made of pieces, each in its own
** font and colour, word-wrapped, some pieces being links that the pointer
** activates with a press and a release on the same link. It is filled
** piece by piece (the markup layout engine does that) and laid out once
** when the filling is done. Main thread only.
*/
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>
#include <vector>

class HypertextComponent : public juce::Component, public juce::SettableTooltipClient {
public:
    struct Link {
        Link(const juce::String &text, const juce::String &target, const juce::String &tooltip, int start, int end)
            : text(text), target(target), tooltip(tooltip), start(start), end(end) {}
        virtual ~Link() = default;
        juce::String text;
        juce::String target;
        juce::String tooltip;
        int start;
        int end;
    };

    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void linkClicked(HypertextComponent *view, juce::String &target) = 0;
        virtual void mouseOverLink(HypertextComponent *, juce::String &) {}
    };

    // The viewport that shows this view, or null when it is shown directly.
    explicit HypertextComponent(juce::Viewport *viewport);
    ~HypertextComponent() override;

    void addLinkListener(Listener *listener);
    void removeLinkListener(Listener *listener);

    void setJustification(const juce::Justification &justification);
    const juce::Justification &getJustification() const { return justification_; }
    void setBorder(int x, int y);
    int getBorderX() const { return borderX_; }
    int getBorderY() const { return borderY_; }

    // Lays the whole text out again (twice at most) and sizes the view.
    void relayout();

    // The piece actually appended, without any separating space. Nothing
    // is laid out until the next relayout.
    juce::String appendText(const juce::String &text, const juce::Font &font, const juce::Colour &colour);
    void appendLink(const juce::String &text, const juce::String &target, const juce::String &tooltip,
                    const juce::Font &font, const juce::Colour &colour);
    void clear();

    bool isMouseOverLink(const juce::MouseEvent &event, Link *&link);
    // The joining rule alone: what appendText would append for the piece.
    juce::String verifyText(const juce::String &text, const juce::Font &font, const juce::Colour &colour);

    const juce::AttributedString &getText() const {
        settle();
        return text_;
    }
    const juce::TextLayout &getTextLayout() const { return layout_; }
    const juce::OwnedArray<Link> &getLinks() const { return links_; }

    void mouseMove(const juce::MouseEvent &event) override;
    void mouseEnter(const juce::MouseEvent &) override {}
    void mouseExit(const juce::MouseEvent &) override {}
    void mouseDown(const juce::MouseEvent &event) override;
    void mouseDrag(const juce::MouseEvent &) override {}
    void mouseUp(const juce::MouseEvent &event) override;
    void paint(juce::Graphics &g) override;
    void resized() override;

private:
    // Appending to the attributed string compares every attribute with its
    // neighbour each time. Pieces wait in a list instead (neighbours of one
    // style joined) and go into the string when it is next read, joined in
    // halves: n log n comparisons instead of n squared.
    struct Piece {
        juce::String text;
        juce::Font font;
        juce::Colour colour;
    };
    void push(const juce::String &piece, const juce::Font &font, juce::Colour colour);
    void settle() const;

    juce::OwnedArray<Link> links_;
    mutable juce::AttributedString text_;
    mutable std::vector<Piece> pending_;
    juce::TextLayout layout_;
    juce::Array<Listener *> listeners_;
    juce::Justification justification_{juce::Justification::centredLeft};
    Link *pressed_ = nullptr;
    juce::Viewport *viewport_;
    int borderX_ = 0;
    int borderY_ = 0;
    juce::juce_wchar last_ = 0;
    bool relayingOut_ = false;
    int length_ = 0; // characters in the text, so a link's range costs no count

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(HypertextComponent)
};
