/*
** graphics/paint/pattern_record.h
** The pattern record: what a context paints with. Each kind builds the
** toolkit fill a painting call asks for and may keep it for the next
** call, but only together with everything it was built from (the
** transform, the alpha and the pattern's own state), so a kept fill is
** never answered once any of them has changed.
*/
#pragma once

#include "qor/jgraphics.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <optional>

struct _jpattern {
    int32_t references = 1;
    // Maps user space to pattern space: the pattern is drawn through its inverse.
    juce::AffineTransform matrix;
    // Kept and answered; images always repeat and gradients always pad.
    int32_t extend;
    // The fill last built, and the transform and alpha it was built for.
    std::optional<juce::FillType> fill;
    juce::AffineTransform fill_transform;
    float fill_alpha = 1.0f;

    explicit _jpattern(int32_t extend_) : extend(extend_) {}
    virtual ~_jpattern() = default;
    _jpattern(const _jpattern &) = delete;
    _jpattern &operator=(const _jpattern &) = delete;

    // 0 solid, 1 image, 2 linear gradient, 3 radial gradient.
    virtual int getType() const = 0;
    // The fill to paint with through `transform` (pattern space comes
    // after the inverse pattern matrix), its opacity times `alpha` < 1.
    virtual const juce::FillType &getFillType(const juce::AffineTransform &transform,
                                              float alpha) = 0;
    // Forgets the kept fill: the pattern changed.
    void clearFillType() { fill.reset(); }

protected:
    // The kept fill when it was built for this transform and alpha.
    const juce::FillType *kept(const juce::AffineTransform &transform, float alpha) const {
        return fill && fill_alpha == alpha && fill_transform == transform ? &*fill : nullptr;
    }
    const juce::FillType &keep(juce::FillType built, const juce::AffineTransform &transform,
                               float alpha);
    // The transform a fill of this pattern is drawn through.
    juce::AffineTransform fill_transform_for(const juce::AffineTransform &transform) const {
        return matrix.inverted().followedBy(transform);
    }
};

namespace qor {

enum PatternType { PATTERN_SOLID = 0, PATTERN_IMAGE = 1, PATTERN_LINEAR = 2, PATTERN_RADIAL = 3 };

// The extend values the kinds start with: gradients pad, images repeat.
constexpr int32_t PATTERN_EXTEND_NONE = 0;
constexpr int32_t PATTERN_EXTEND_PAD = 3;

struct PatternSolid final : _jpattern {
    double red, green, blue, alpha; // not clamped until converted
    juce::Colour colour;            // the four converted
    PatternSolid(double r, double g, double b, double a) : _jpattern(PATTERN_EXTEND_NONE) {
        set(r, g, b, a);
    }
    void set(double r, double g, double b, double a);
    int getType() const override { return PATTERN_SOLID; }
    const juce::FillType &getFillType(const juce::AffineTransform &transform, float alpha) override;
};

struct PatternImage final : _jpattern {
    t_jsurface *surface; // held
    juce::Image image;   // shares the surface's pixels
    explicit PatternImage(t_jsurface *s);
    ~PatternImage() override;
    int getType() const override { return PATTERN_IMAGE; }
    const juce::FillType &getFillType(const juce::AffineTransform &transform, float alpha) override;
};

struct PatternGradient final : _jpattern {
    juce::ColourGradient gradient;
    double radius1 = 0, radius2 = 0; // accepted, not drawn
    PatternGradient(juce::Point<float> p1, juce::Point<float> p2, bool radial);
    int getType() const override { return gradient.isRadial ? PATTERN_RADIAL : PATTERN_LINEAR; }
    const juce::FillType &getFillType(const juce::AffineTransform &transform, float alpha) override;
};

// Opacity `alpha` < 1 applied to a fill.
inline void fill_fade(juce::FillType &fill, float alpha) {
    if (alpha < 1.0f)
        fill.setOpacity(fill.getOpacity() * alpha);
}

} // namespace qor
