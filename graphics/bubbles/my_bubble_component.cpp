/*
** graphics/bubbles/my_bubble_component.cpp
** Placing a speech bubble beside its target and painting its box.
*/
#include "graphics/bubbles/my_bubble_component.h"

#include "graphics/bubbles/bubble_colours.h"

#include <cmath>

namespace {
// Works out where a bubble goes and draws its box. Each setPosition overload gets the body's size
// from bodySize, which asks the subclass for its content size, then picks a side within the
// display's work area and hands tip and body to updatePathAndBounds. That builds the shapes in
// screen coordinates, shifts them into local ones and sets the component's bounds, and paint draws
// from the stored shapes. Minimum width, corner radius, bias, distance and arrow are read only
// during placement, so a change to them shows at the next one.
constexpr int kArrowGap = 6;
constexpr float kArrowBase = 6.0f;
constexpr float kOutlineWidth = 1.33f;
// Point placement: the body's gap from the target and from the point, and
// the tip's from the point.
constexpr int kPointGapV = 8, kPointGapH = 15, kPointTip = 5;
} // namespace

MyBubbleComponent::MyBubbleComponent() {
    setAlwaysOnTop(true);
    // Neither the bubble nor its children take the pointer; it goes to whatever lies beneath.
    setInterceptsMouseClicks(false, false);
    // Colours the look and feel gives tooltips, until a caller sets its own.
    outline_colour_ = findColour(juce::TooltipWindow::textColourId).withAlpha(0.4f);
}

MyBubbleComponent::~MyBubbleComponent() = default;

// Both margins are totals added once to the content size, not amounts per side. The extra height
// stays apart: it enlarges the clip region in paint, but is not in the height given to
// paintContent.
void MyBubbleComponent::setMargins(int horizontal, int vertical, int extraHeight) {
    margin_h_ = horizontal;
    margin_v_ = vertical;
    extra_height_ = extraHeight;
}

void MyBubbleComponent::setColours(juce::Colour top, juce::Colour bottom, juce::Colour outline) {
    top_ = top;
    bottom_ = bottom;
    outline_colour_ = outline;
    custom_colours_ = true;
}

void MyBubbleComponent::setUseCircle(bool use, double radius, double border,
                                     CircleConnectionPlace place, bool blue) {
    circle_ = use;
    // paint draws a ring only for circle_marker_, so with it off the circle affects just the
    // stored outline and the bounds.
    circle_marker_ = false;
    circle_radius_ = float(radius);
    circle_border_ = float(border);
    circle_place_ = place;
    circle_colour_ = (blue ? juce::Colours::blue : juce::Colours::red).withAlpha(0.3f);
}

juce::Rectangle<int> MyBubbleComponent::getAvailableSpace(juce::Point<int> p) {
    const juce::Displays::Display *d =
        juce::Desktop::getInstance().getDisplays().getDisplayForPoint(p);
    // With no display to ask, a 65536-pixel square stands in, so that placement still has limits
    // to work with.
    return d ? d->userArea : juce::Rectangle<int>(0, 0, 1 << 16, 1 << 16);
}

juce::Rectangle<int> MyBubbleComponent::bodySize() {
    int w = 0, h = 0;
    getContentSize(w, h);
    w += margin_h_;
    h += margin_v_;
    // The minimum applies after the margin: content 40 wide with a margin of 16 makes 56, which a
    // minimum of 80 raises to 80. Zero means no minimum.
    if (minimum_width_ != 0 && w < minimum_width_)
        w = minimum_width_;
    return {0, 0, w, h};
}

// The side with the most room takes the bubble: left, then right, then
// above or below.
void MyBubbleComponent::setPosition(const juce::Rectangle<int> &target) {
    circle_ = circle_marker_ = false;
    const juce::Rectangle<int> area = getAvailableSpace(target.getCentre());
    const int left = target.getX() - area.getX(), right = area.getRight() - target.getRight();
    const int above = target.getY() - area.getY(), below = area.getBottom() - target.getBottom();
    juce::Rectangle<int> body = bodySize();
    const int H = body.getHeight() + extra_height_, d = distance_;
    int tx, ty;
    // The comparisons are strict, so a tie between left and right goes right if that beats above
    // and below, and a tie between above and below goes below.
    if (left > right && left > above && left > below) {
        tx = target.getX() - d;
        ty = target.getCentreY();
        // For a target at x 1500, a distance of 10 and a body 100 wide, the tip lands at 1490 and
        // the body at 1490 - 100 - 6 = 1384, leaving 6 pixels for the arrow.
        body.setPosition(tx - body.getWidth() - kArrowGap, ty - H / 2);
    } else if (right > above && right > below) {
        tx = target.getRight() + d;
        ty = target.getCentreY();
        body.setPosition(tx + kArrowGap, ty - H / 2);
    } else {
        tx = target.getCentreX();
        if (above > below) {
            ty = target.getY() - d;
            body.setPosition(tx - body.getWidth() / 2, ty - H - kArrowGap);
        } else {
            ty = target.getBottom() + d;
            body.setPosition(tx - body.getWidth() / 2, ty + kArrowGap);
        }
    }
    updatePathAndBounds(tx, ty, body);
}

// Above the target when the point is in its upper half and the body fits
// there, else below when it fits, else above all the same; left of the
// point when the bias or the screen's right edge asks for it.
void MyBubbleComponent::setPosition(int x, int y, const juce::Rectangle<int> &target) {
    const juce::Rectangle<int> area = getAvailableSpace({x, y});
    juce::Rectangle<int> body = bodySize();
    const int w = body.getWidth(), h = body.getHeight();
    const int above_top = target.getY() - h - kPointGapV;
    int top, tip_y;
    // With a target from y 100 to 120 and a body 30 high, above_top is 62. A point at y 105 lies
    // in the upper half, so on a screen starting at 0 the body goes to 62 and the tip to 100.
    if (y < target.getCentreY() && above_top > area.getY()) {
        top = above_top;
        tip_y = y - kPointTip;
    } else if (y + h + kPointGapV <= area.getBottom()) {
        top = target.getBottom() + kPointGapV;
        tip_y = y + kPointTip;
    } else {
        top = above_top;
        tip_y = y - kPointTip;
    }
    // A bias of 1 cancels only the preference for the left in the target's left half; the screen's
    // right edge still forces the bubble left. A bias of -1 forces it left in any case.
    const bool left = (x < target.getCentreX() && area.getX() + w + kPointGapH < x && bias_ != 1) ||
                      x + w + kPointGapH > area.getRight() || bias_ == -1;
    const int tip_x = left ? x - kPointTip : x + kPointTip;
    body.setPosition(left ? x - kPointGapH - w : x + kPointGapH, top);
    updatePathAndBounds(tip_x, tip_y, body);
}

void MyBubbleComponent::setPosition(juce::Point<int> tip, const juce::Rectangle<int> &avoid) {
    const juce::Rectangle<int> area = getAvailableSpace(tip);
    juce::Rectangle<int> body = bodySize();
    const int w = body.getWidth(), H = body.getHeight() + extra_height_, d = distance_;
    const int r = circle_ ? int(std::ceil(circle_radius_)) : 0;
    const bool room_above = avoid.getY() - d - H >= area.getY();
    const bool room_below = avoid.getBottom() + d + H <= area.getBottom();
    // When neither side has room, an outlet's bubble goes below and the others go above.
    const bool below = circle_outlet_ ? (room_below || !room_above) : (!room_above && room_below);
    const int y = below ? avoid.getBottom() + d : avoid.getY() - d - H;
    // The body reaches this far past the tip, so unless the screen edge shifts it, the stem meets
    // a straight edge and not a rounded corner. With radius 5 and corner 3 the lean is 8: for a
    // tip at 100 and a width of 60, x is 92, 48 or 70 for right, left and centred.
    const int lean = r + int(corner_);
    int x = bias_ > 0 ? tip.x - lean : bias_ < 0 ? tip.x + lean - w : tip.x - w / 2;
    // The inner jmax keeps the upper limit from falling under the lower one when the body is wider
    // than the screen; the body then starts at the left edge.
    x = juce::jlimit(area.getX(), juce::jmax(area.getX(), area.getRight() - w), x);
    body.setPosition(x, y);
    updatePathAndBounds(tip.x, tip.y, body);
}

void MyBubbleComponent::updatePathAndBounds(int tipX, int tipY, juce::Rectangle<int> body) {
    tip_ = {tipX, tipY};
    content_ = body;
    outline_.clear();
    if (show_arrow_) {
        const juce::Rectangle<float> box = body.withHeight(body.getHeight() + extra_height_).toFloat();
        // The second rectangle is the area the arrow may reach into, so it has to take in the tip
        // as well as the box.
        outline_.addBubble(box, box.getUnion({float(tipX), float(tipY), 1.0f, 1.0f}),
                           {float(tipX), float(tipY)}, corner_, kArrowBase);
    } else {
        outline_.addRoundedRectangle(body.toFloat(), corner_);
    }
    circle_outline_.clear();
    if (circle_ && circle_radius_ != 0)
        circle_outline_.addEllipse(float(tipX) - circle_radius_, float(tipY) - circle_radius_,
                                   2 * circle_radius_, 2 * circle_radius_);
    const int b = juce::roundToInt(border_);
    juce::Rectangle<int> bounds = outline_.getBounds().toNearestInt();
    // The marker at the point belongs to the bubble's window too.
    if (!circle_outline_.isEmpty())
        bounds = bounds.getUnion(circle_outline_.getBounds().toNearestInt());
    // Strokes run half outside their shapes, and this border gives them room. At 3 pixels, a plain
    // 100 by 30 box gets a 106 by 36 component with its content at (3, 3).
    bounds = bounds.expanded(b);
    bounds.setSize(juce::jmax(0, bounds.getWidth()), juce::jmax(0, bounds.getHeight()));
    const auto to_local =
        juce::AffineTransform::translation(float(-bounds.getX()), float(-bounds.getY()));
    // Everything moves by the same offset, taken from the final bounds, so outline, ring, content
    // and tip stay aligned. tip_ alone keeps screen coordinates.
    outline_.applyTransform(to_local);
    circle_outline_.applyTransform(to_local);
    content_.translate(-bounds.getX(), -bounds.getY());
    tip_local_ = {float(tipX - bounds.getX()), float(tipY - bounds.getY())};
    setBounds(bounds);
    repaint();
}

// The theme's assistance background; a theme without one leaves the
// tooltip's colour of the look and feel.
juce::Colour MyBubbleComponent::backgroundColour() const {
    const juce::Colour c = qor::assistance_background_colour();
    return c.isTransparent() ? findColour(juce::TooltipWindow::backgroundColourId) : c;
}

// A ring round the inlet or outlet, joined to the body by a stem; the
// ring is filled like the body so the box under it reads as marked.
void MyBubbleComponent::paintCircle(juce::Graphics &g, juce::Rectangle<float> body) {
    const float r = circle_radius_;
    const juce::Point<float> t = tip_local_;
    const float edge = t.y < body.getY() ? body.getY() : body.getBottom();
    const float from = t.y < body.getY() ? t.y + r : t.y - r;
    // Drawn in the colour the caller has left set, which is the outline colour in paint. The stem
    // starts at the ring's rim, not its centre: with radius 5, a tip at y 10 and a body top at 20,
    // it runs from 15 to 20.
    g.drawLine(t.x, from, t.x, edge, kOutlineWidth);
    const juce::Rectangle<float> ring(t.x - r, t.y - r, 2 * r, 2 * r);
    g.setColour(custom_colours_ ? top_ : backgroundColour());
    g.fillEllipse(ring);
    g.setColour(outline_colour_);
    g.drawEllipse(ring, kOutlineWidth);
}

void MyBubbleComponent::paint(juce::Graphics &g) {
    if (!show_bubble_)
        return;
    const juce::Rectangle<float> r = outline_.getBounds();
    if (custom_colours_)
        g.setGradientFill(juce::ColourGradient(top_, 0, r.getY(), bottom_, 0, r.getBottom(), false));
    else
        g.setColour(backgroundColour());
    g.fillPath(outline_);
    g.setColour(outline_colour_);
    g.strokePath(outline_, juce::PathStrokeType(kOutlineWidth));
    if (circle_marker_)
        paintCircle(g, r);
    // The saved state brings back the origin and clip when paint returns, so a subclass can draw
    // from (0, 0) without affecting later painting.
    juce::Graphics::ScopedSaveState keep(g);
    g.setOrigin(content_.getPosition());
    g.reduceClipRegion(0, 0, content_.getWidth(), content_.getHeight() + extra_height_);
    paintContent(g, content_.getWidth(), content_.getHeight());
}
