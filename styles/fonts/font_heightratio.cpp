/*
** styles/fonts/font_heightratio.cpp
** The ratio of a named font's height to its character height, which the
** sizes of the oldest documents are scaled by.
*/
#include "styles/fonts/font_tables.h"

#include "qor/jgraphics.h"

namespace qor {

double font_heightratio(symbol *fontname, double size) {
    if (!fontname)
        return 0;
    t_jfont *font = jfont_create(fontname->name, JGRAPHICS_FONT_SLANT_NORMAL,
                                 JGRAPHICS_FONT_WEIGHT_NORMAL, size);
    if (!font)
        return 0;
    const double ratio = jfont_get_heighttocharheightratio(font);
    jfont_destroy(font);
    return ratio;
}

} // namespace qor
