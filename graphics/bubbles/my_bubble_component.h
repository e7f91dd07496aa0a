/*
** graphics/bubbles/my_bubble_component.h
** A speech bubble: a small always-on-top component showing content in a
** rounded box beside a target rectangle, optionally with an arrow at it.
** It places itself on the side of the target with the most room on the
** target's screen and paints the box; subclasses say how large their
** content is and paint it.
*/
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class MyBubbleComponent : public juce::Component {
public:
    // Where a circle marker joins the bubble; kept for whoever paints it.
    enum CircleConnectionPlace { circleAtTip = 0 };
    // How a bubble goes onto the desktop: on top of everything for a
    // moment, letting the pointer's clicks through to the canvas below.
    static constexpr int kDesktopFlags = juce::ComponentPeer::windowIsTemporary |
                                         juce::ComponentPeer::windowIgnoresMouseClicks |
                                         juce::ComponentPeer::windowHasDropShadow;

    MyBubbleComponent();
    ~MyBubbleComponent() override;

    virtual void getContentSize(int &width, int &height) = 0;
    virtual void paintContent(juce::Graphics &g, int width, int height) = 0;

    void setMargins(int horizontal, int vertical, int extraHeight);
    int getHorizontalMargin() const { return margin_h_; }
    int getVerticalMargin() const { return margin_v_; }
    void setMinimumWidth(int width) { minimum_width_ = width; }
    void setRound(double radius) { corner_ = float(radius); }
    // Sets custom colours: the fill becomes a vertical gradient.
    void setColours(juce::Colour top, juce::Colour bottom, juce::Colour outline);
    void setShowBubble(bool show) { show_bubble_ = show; }
    void setShowArrow(bool show) { show_arrow_ = show; }
    void setBias(int bias) { bias_ = bias; }
    int getBias() const { return bias_; }
    // A ring of the radius at the tip instead of an arrow (an inlet or
    // outlet marker); outlet and cold say which kind it marks.
    void setUseCircle(bool use, float radius, bool outlet, bool cold) {
        circle_ = use;
        circle_marker_ = use;
        circle_radius_ = radius;
        circle_outlet_ = outlet;
        circle_cold_ = cold;
    }
    // A circle marker of the radius round the tip, which the bubble's
    // bounds hold but whoever shows the bubble paints (in blue or red, at
    // alpha 0.3); the border is stored with it.
    void setUseCircle(bool use, double radius, double border, CircleConnectionPlace place,
                      bool blue);
    bool getUseCircle() const { return circle_; }
    const juce::Path &getCircleOutline() const { return circle_outline_; }
    juce::Colour getCircleColour() const { return circle_colour_; }
    float getCircleBorder() const { return circle_border_; }
    CircleConnectionPlace getCirclePlace() const { return circle_place_; }
    float getCircleRadius() const { return circle_radius_; }
    void setDistance(int distance) { distance_ = distance; }
    int getDistance() const { return distance_; }
    // Placement beside a target rectangle in screen coordinates, on the
    // side of it with the most room; the circle marker goes off.
    void setPosition(const juce::Rectangle<int> &target);
    // Placement at a point (screen coordinates) of a target: the body 8
    // pixels above or below the target, 15 left or right of the point,
    // the tip 5 pixels from the point; the bias picks the side.
    void setPosition(int x, int y, const juce::Rectangle<int> &target);
    // Placement at a point (screen coordinates) with the bubble's body
    // clear of a rectangle around it: below it for an outlet marker, else
    // above, on the other side when the screen has no room; the bias
    // leans the body right of the point (+1), left (−1) or centres it.
    void setPosition(juce::Point<int> tip, const juce::Rectangle<int> &avoid);

    void paint(juce::Graphics &g) override;

    // The body with its arrow, in local coordinates.
    const juce::Path &getOutline() const { return outline_; }
    // Where the content is painted, in local coordinates.
    juce::Rectangle<int> getContentArea() const { return content_; }
    // The arrow's tip in screen coordinates, as last placed.
    juce::Point<int> getTip() const { return tip_; }

    // The area a bubble for a target may use: the work area of the display
    // holding the point.
    static juce::Rectangle<int> getAvailableSpace(juce::Point<int> p);

protected:
    void paintCircle(juce::Graphics &g, juce::Rectangle<float> body);
    void updatePathAndBounds(int tipX, int tipY, juce::Rectangle<int> body);
    juce::Rectangle<int> bodySize();
    juce::Colour backgroundColour() const;

private:
    juce::Path outline_;
    juce::Rectangle<int> content_;
    float corner_ = 3.0f;
    int margin_h_ = 16, margin_v_ = 16;
    int distance_ = 10;
    float border_ = 3.0f;
    int extra_height_ = 0;
    int minimum_width_ = 0;
    bool show_bubble_ = true;
    int bias_ = 0;
    bool show_arrow_ = false;
    juce::Colour top_, bottom_, outline_colour_;
    bool custom_colours_ = false;
    juce::Point<int> tip_;
    juce::Point<float> tip_local_;
    bool circle_ = false, circle_outlet_ = false, circle_cold_ = false;
    float circle_radius_ = 0;
    float circle_border_ = 0;
    CircleConnectionPlace circle_place_ = circleAtTip;
    juce::Path circle_outline_;
    juce::Colour circle_colour_ = juce::Colours::red.withAlpha(0.3f);
    // The outlet or inlet ring of the assistance bubble, which the bubble
    // paints itself.
    bool circle_marker_ = false;
};
