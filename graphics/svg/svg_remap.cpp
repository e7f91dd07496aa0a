/*
** graphics/svg/svg_remap.cpp
** The C form of the remapper: colours added through the colour
** conversion, and recoloured copies as new handles.
*/
#include "graphics/color/color_convert.h"
#include "graphics/svg/svg_record.h"

#include "core/utilities/c_edge.h"

extern "C" {

// Puts a DrawableRemapper behind a C handle: create it from an SVG, add colours, perform as often
// as needed, then destroy it. The remapper holds a pointer to the SVG's own drawing, so the SVG
// must outlive the last perform.
t_jsvg_remap *jsvg_remap_create(t_jsvg *svg) {
    if (!svg)
        return nullptr;
    return qor::edge(nullptr, [&] {
        auto *remap = new _jsvg_remap;
        remap->remapper = new DrawableRemapper(svg->drawable);
        return remap;
    });
}

void jsvg_remap_destroy(t_jsvg_remap *remap) {
    if (!remap)
        return;
    delete remap->remapper;
    delete remap;
}

void jsvg_remap_addcolor(t_jsvg_remap *remap, const jrgba *from, const jrgba *to) {
    if (!remap || !from || !to)
        return;
    qor::edge(0, [&] {
        remap->remapper->setMapColor(juce_color_from_jrgba(from), juce_color_from_jrgba(to));
        return 0;
    });
}

void jsvg_remap_addsinglecolor(t_jsvg_remap *remap, const jrgba *color) {
    if (!remap || !color)
        return;
    remap->remapper->setSingleMapColor(juce_color_from_jrgba(color));
}

// The old value of *svg is overwritten and not destroyed; the new handle belongs to the caller.
void jsvg_remap_perform(t_jsvg_remap *remap, t_jsvg **svg) {
    if (!remap || !svg)
        return;
    *svg = qor::edge(nullptr, [&]() -> t_jsvg * {
        // Without a source drawing the result is still a handle, one that holds no drawing.
        return qor::svg_holding(remap->remapper->createRemappedCopy());
    });
}

} // extern "C"
