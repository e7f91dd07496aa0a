// Arbitrary text as SVG: parsed, recoloured with one mapped colour and
// single-colour mode, and rendered into a 64 x 64 surface both at its own
// size and fitted.
#include "qor/jgraphics.h"
#include "support/boot.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void render(t_jsvg *svg, t_jgraphics *g) {
    jsvg_render(svg, g);
    qrect rect{0, 0, 64, 64};
    jgraphics_draw_jsvg(g, svg, &rect, 0, 1.0);
    jgraphics_draw_jsvg(g, svg, &rect, JGRAPHICS_SVG_VIEWBOX, 0.5);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    qor::test::boot();
    // Drawings are components: this thread is their message thread, until
    // the process ends.
    juce::MessageManager::getInstance();
    std::atexit([] { juce::MessageManager::deleteInstance(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size);
    t_jsvg *svg = jsvg_create_from_xmlstring(text.c_str());
    if (!svg)
        return 0;
    t_jsurface *surface = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 64, 64);
    t_jgraphics *g = jgraphics_create(surface);
    render(svg, g);
    t_jsvg_remap *remap = jsvg_remap_create(svg);
    const jrgba from{0, 0, 0, 1}, to{1, 0, 0, 1};
    jsvg_remap_addcolor(remap, &from, &to);
    t_jsvg *mapped = nullptr;
    jsvg_remap_perform(remap, &mapped);
    render(mapped, g);
    jsvg_destroy(mapped);
    jsvg_remap_addsinglecolor(remap, &to);
    jsvg_remap_perform(remap, &mapped);
    render(mapped, g);
    jsvg_destroy(mapped);
    jsvg_remap_destroy(remap);
    double w = 0, h = 0;
    jsvg_get_size(svg, &w, &h);
    jgraphics_destroy(g);
    jgraphics_surface_destroy(surface);
    jsvg_destroy(svg);
    return 0;
}
