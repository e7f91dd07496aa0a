/*
** windows/toolbars/toolbar_caption_component.h
** The small bubble that names what the pointer rests on: a toolbar item,
** the toolbar pin, or a rectangle a "caption" object is given. It sits on
** the side of the rectangle away from the toolbar's edge, inside the given
** bounds, shows after a delay (or at once), and goes away when the
** pointer leaves the rectangle. A container owns at most one bubble.
*/
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class ToolbarCaptionComponent;

class ToolbarCaptionContainer {
public:
    virtual ~ToolbarCaptionContainer();
    // Deletes the bubble, if any.
    virtual void hideCaption();
    // Takes the bubble over, deleting the one it replaces.
    void setCaption(ToolbarCaptionComponent *caption);
    ToolbarCaptionComponent *getCaptionComponent() const { return caption_; }

private:
    ToolbarCaptionComponent *caption_ = nullptr;
};

class ToolbarCaptionComponent : public juce::Component, public juce::Timer {
public:
    static constexpr int height = 26;
    static constexpr int padding = 14;
    static constexpr int showDelayMs = 500;
    static constexpr int pollMs = 250;

    // side: the toolbar position 0 bottom (the bubble goes above the
    // rectangle), 1 top (below), 2 left (to its right), 3 right (to its
    // left); bounds: the screen area the bubble is kept inside.
    ToolbarCaptionComponent(ToolbarCaptionContainer *container, const juce::String &text,
                            juce::Rectangle<int> item, int side, juce::Rectangle<int> bounds,
                            juce::Colour textColour, juce::Colour background, bool sideLines);
    ~ToolbarCaptionComponent() override;

    // Where the bubble of a text width goes for the rectangle and side.
    static juce::Rectangle<int> placeFor(int textWidth, juce::Rectangle<int> item, int side,
                                         juce::Rectangle<int> bounds);
    void setText(const juce::String &text);
    const juce::String &getText() const { return text_; }
    void show(bool immediately);
    juce::Rectangle<int> getItemRectangle() const { return item_; }
    juce::Colour getTextColour() const { return textColour_; }

    void paint(juce::Graphics &g) override;
    void timerCallback() override;

private:
    void appear();
    int widthFor(const juce::String &text) const;

    ToolbarCaptionContainer *container_;
    juce::String text_;
    juce::Font font_;
    juce::Rectangle<int> item_;
    int side_;
    juce::Colour textColour_, background_;
    bool sideLines_;
};
