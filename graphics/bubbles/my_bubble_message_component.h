/*
** graphics/bubbles/my_bubble_message_component.h
** A bubble showing a text, on one line up to 250 pixels, else wrapped
** into balanced lines no wider than that, with an optional lamp that
** flashes whenever a text arrives.
*/
#pragma once

#include "graphics/bubbles/activity_indicator.h"
#include "graphics/bubbles/my_bubble_content_component.h"

#include <memory>

class MyBubbleMessageComponent : public MyBubbleContentComponent {
public:
    static constexpr int max_line_width = 250;

    MyBubbleMessageComponent();
    ~MyBubbleMessageComponent() override;

    void setUseActivityIndicator(bool use, juce::Colour lit, juce::Colour unlit, bool ringMode);
    // The text beside the target rectangle (screen coordinates).
    void showAt(const juce::Rectangle<int> &target, const juce::String &text);
    // The text at a point, clear of the rectangle around it.
    void showAt(juce::Point<int> tip, const juce::Rectangle<int> &avoid, const juce::String &text);
    // The text at a point of a target (screen coordinates).
    void showAt(int x, int y, const juce::Rectangle<int> &target, const juce::String &text);
    // The text beside a component, following it; false when nothing shows
    // (see showContentAt).
    bool showAt(juce::Component *target, const juce::String &text);
    void setText(const juce::String &text);
    // The text colour: the theme's assistance text colour unless set.
    void setTextColour(juce::Colour c) { text_colour_ = c; }

    void getContentSize(int &width, int &height) override;
    void paintContent(juce::Graphics &g, int width, int height) override;
    virtual void paintExtraContent(juce::Graphics &) {}

    const juce::String &getText() const { return text_; }
    int getTextWidth() const { return text_width_; }
    const juce::Font &getFont() const { return font_; }
    const juce::TextLayout &getTextLayout() const { return layout_; }
    bool isWrapped() const { return text_width_ > max_line_width; }
    ActivityIndicator *getActivityIndicator() const { return lamp_.get(); }

private:
    void updateTextLayout(const juce::String &text);
    void lightLamp();

    juce::Colour text_colour_;
    juce::Font font_;
    juce::String text_;
    int text_width_ = 0;
    std::unique_ptr<ActivityIndicator> lamp_;
    juce::TextLayout layout_;
};
