/*
** graphics/color/color_hexstring.cpp
** A colour as hexadecimal text. The exported form answers a buffer of the
** calling thread, valid until that thread's next call.
*/
#include "graphics/color/color_hexstring.h"
#include "graphics/color/color_convert.h"

#include <cassert>
#include <cstdio>

namespace qor {

char *jrgba_hexstring(const jrgba *color, bool with_alpha, char out[9]) {
    assert(color && out);
    const juce::Colour c = juce_color_from_jrgba(color);
    if (with_alpha)
        std::snprintf(out, 9, "%02X%02X%02X%02X", c.getAlpha(), c.getRed(), c.getGreen(),
                      c.getBlue());
    else
        std::snprintf(out, 9, "%02X%02X%02X", c.getRed(), c.getGreen(), c.getBlue());
    return out;
}

} // namespace qor

extern "C" const char *jgraphics_jrgba_tohexstring(const jrgba *color, int withalpha) {
    thread_local char text[9];
    if (!color) {
        text[0] = 0;
        return text;
    }
    return qor::jrgba_hexstring(color, withalpha != 0, text);
}
