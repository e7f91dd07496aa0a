/*
** graphics/lookandfeel/system_font.cpp
** The interface font at a height.
*/
#include "graphics/lookandfeel/system_font.h"

#include "graphics/text/font_resolver.h"

#include "qor/help.h"

namespace qor {

juce::Font system_font(float height, bool bold) {
    return resolved_font(systemfontsym(), height, bold, false);
}

} // namespace qor
