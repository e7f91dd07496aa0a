/*
** graphics/color/jrgba_values.cpp
** Filling, copying and comparing colour records.
*/
#include "qor/jgraphics.h"

extern "C" {

// Components are stored and compared exactly as given, without clamping or rounding.
void jrgba_set(jrgba *color, double red, double green, double blue, double alpha) {
    if (color)
        *color = {red, green, blue, alpha};
}

void jrgba_copy(jrgba *dest, const jrgba *src) {
    if (dest && src)
        *dest = *src;
}

int jrgba_compare(const jrgba *a, const jrgba *b) {
    if (!a || !b)
        return 0;
    // Answers 1 for equal, unlike strcmp; a NaN component makes even a record differ from itself.
    return a->red == b->red && a->green == b->green && a->blue == b->blue && a->alpha == b->alpha;
}

} // extern "C"
