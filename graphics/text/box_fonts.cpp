/*
** graphics/text/box_fonts.cpp
** A box's font: its font name and size and its "fontface" byte (0
** regular, 1 bold, 2 italic, 3 bold italic) made into a font handle.
*/
#include "qor/attr.h"
#include "qor/jbox.h"
#include "qor/jgraphics.h"
#include "qor/symbol.h"

// Reads a box's face byte once and splits it into weight and slant, from which jbox_createfont
// builds a font with the box's name and size. Either output may be null, which is how the two
// getters ask for just one. A null box or a byte outside 1 to 3 counts as regular.
void jbox_fontface_to_weight_slant(object *box, t_jgraphics_font_weight *weight,
                                   t_jgraphics_font_slant *slant) {
    const int face = box ? object_attr_getchar(box, gensym("fontface")) : 0;
    if (weight)
        *weight = face == 1 || face == 3 ? JGRAPHICS_FONT_WEIGHT_BOLD : JGRAPHICS_FONT_WEIGHT_NORMAL;
    if (slant)
        *slant = face == 2 || face == 3 ? JGRAPHICS_FONT_SLANT_ITALIC : JGRAPHICS_FONT_SLANT_NORMAL;
}

t_jgraphics_font_weight jbox_get_font_weight(object *box) {
    t_jgraphics_font_weight weight;
    jbox_fontface_to_weight_slant(box, &weight, nullptr);
    return weight;
}

t_jgraphics_font_slant jbox_get_font_slant(object *box) {
    t_jgraphics_font_slant slant;
    jbox_fontface_to_weight_slant(box, nullptr, &slant);
    return slant;
}

t_jfont *jbox_createfont(object *box) {
    if (!box)
        return nullptr;
    t_jgraphics_font_weight weight;
    t_jgraphics_font_slant slant;
    jbox_fontface_to_weight_slant(box, &weight, &slant);
    symbol *name = jbox_get_fontname(box);
    // A box without a font name passes an empty one on. The caller owns the font returned.
    return jfont_create(name ? name->name : "", slant, weight, jbox_get_fontsize(box));
}
