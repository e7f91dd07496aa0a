/*
** graphics/svg/svg_draw.cpp
** Drawing an SVG at its own size through the user matrix, or fitted into
** a rect of path space, centred and keeping its proportions.
*/
#include "graphics/context/context_record.h"
#include "graphics/svg/svg_record.h"

#include "core/utilities/c_edge.h"

#include <cmath>

extern "C" {

void jsvg_render(t_jsvg *svg, t_jgraphics *g) {
    if (!svg || !g || !svg->drawable)
        return;
    qor::edge(0, [&] {
        svg->drawable->draw(qor::context_graphics(g), 1.0f,
                            g->state->user.followedBy(g->state->base));
        return 0;
    });
}

void jgraphics_draw_jsvg(t_jgraphics *g, t_jsvg *svg, qrect *rect, qlong flags, double opacity) {
    if (!g || !svg || !svg->drawable || !rect || rect->width == 0 || rect->height == 0)
        return;
    qor::edge(0, [&] {
        juce::Drawable &d = *svg->drawable;
        const auto *composite = dynamic_cast<juce::DrawableComposite *>(&d);
        const bool viewbox = (flags & JGRAPHICS_SVG_VIEWBOX) && composite;
        const juce::Rectangle<float> source =
            viewbox ? composite->getContentArea() : d.getDrawableBounds();
        // An area this far out cannot be fitted without overflowing the
        // toolkit's integer clip: nothing a user could see is lost.
        const float most = float(1 << 28);
        if (source.isEmpty() || !source.isFinite() || std::abs(source.getX()) > most ||
            std::abs(source.getY()) > most || source.getWidth() > most || source.getHeight() > most)
            return 0;
        const juce::Rectangle<float> target(float(rect->x), float(rect->y), float(rect->width),
                                            float(rect->height));
        const juce::AffineTransform fit =
            juce::RectanglePlacement(juce::RectanglePlacement::centred)
                .getTransformToFit(source, target);
        juce::Graphics &out = qor::context_graphics(g);
        if (!viewbox) {
            d.draw(out, float(opacity), fit.followedBy(g->state->base));
            return 0;
        }
        juce::Graphics::ScopedSaveState saved(out);
        out.addTransform(g->state->base);
        out.addTransform(fit);
        out.reduceClipRegion(qor::svg_integer_container(source));
        d.draw(out, float(opacity));
        return 0;
    });
}

} // extern "C"
