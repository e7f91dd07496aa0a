/*
** graphics/paint/pattern_image.cpp
** Image patterns: a surface's image repeated over the plane, its top-left
** at the pattern-space origin. The pattern holds a reference on the
** surface and shares its pixels, so drawing into the surface later shows
** through the pattern.
*/
#include "core/utilities/c_edge.h"
#include "graphics/paint/paint.h"
#include "graphics/paint/pattern_record.h"
#include "graphics/surface/surface_record.h"

namespace qor {

PatternImage::PatternImage(t_jsurface *s)
    : _jpattern(PATTERN_EXTEND_NONE), surface(jgraphics_surface_reference(s)), image(s->image) {}

PatternImage::~PatternImage() { jgraphics_surface_destroy(surface); }

const juce::FillType &PatternImage::getFillType(const juce::AffineTransform &transform, float a) {
    if (const juce::FillType *same = kept(transform, a))
        return *same;
    // A surface without pixels (around a borrowed graphics object) paints nothing.
    juce::FillType built = image.isValid() ? juce::FillType(image, fill_transform_for(transform))
                                           : juce::FillType(juce::Colours::transparentBlack);
    fill_fade(built, a);
    return keep(std::move(built), transform, a);
}

} // namespace qor

extern "C" {

t_jpattern *jgraphics_pattern_create_for_surface(t_jsurface *surface) {
    if (!surface)
        return nullptr;
    return qor::edge(nullptr, [&]() -> t_jpattern * { return new qor::PatternImage(surface); });
}

t_jsurface *jgraphics_pattern_get_surface(t_jpattern *pattern) {
    if (!pattern || pattern->getType() != qor::PATTERN_IMAGE)
        return nullptr;
    return static_cast<qor::PatternImage *>(pattern)->surface;
}

} // extern "C"
