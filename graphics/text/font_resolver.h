/*
** graphics/text/font_resolver.h
** Font names resolved to installed faces. The toolkit matches a family
** name exactly against the faces it scanned and gives an empty face for
** any other name, so every font this layer makes goes through here first.
** Also the one answer to whether a family is monospaced, which the
** console shares.
*/
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace qor {

/* The installed family and style a font name stands for. An empty style
   means the family's regular face; toolkit placeholders such as
   "<Sans-Serif>" stay as they are. Answers are kept per name, so only a
   name's first use scans the installed faces or asks fontconfig. */
struct ResolvedFont {
    juce::String family;
    juce::String style;
};
ResolvedFont resolve_font_name(const juce::String &name);

/* A toolkit font of the resolved face at the pixel height; bold and
   italic override the resolved style. */
juce::Font resolved_font(const juce::String &name, float height, bool bold, bool italic);

/* 1 when fontconfig's face for the family is spaced mono or charcell. */
bool family_is_fixed_width(const juce::String &family);

/* Forgets the kept answers (the installed faces changed). */
void forget_resolved_fonts();

} // namespace qor
