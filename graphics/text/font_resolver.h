/*
** graphics/text/font_resolver.h
** Font names resolved to installed faces. The toolkit matches a family
** name exactly against the faces it scanned and gives an empty face for
** any other name, so every font this layer makes goes through here first.
** Also the one answer to whether a family is monospaced, which the
** console shares.
*/
#pragma once

#include "qor/types.h"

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

/* The family's slanted style for an italic font of that weight: the
   toolkit asks for "Italic" or "Bold Italic", names many families do not
   use ("Oblique", "Bold Oblique"), and draws the family's first face
   upright when the name is missing. The plainest slanted style of the
   weight, else any slanted one; empty when the family has none. */
juce::String italic_style(const juce::String &family, bool bold);

/* A toolkit font of the resolved face at the pixel height; bold and
   italic override the resolved style. */
juce::Font resolved_font(const juce::String &name, float height, bool bold, bool italic);
/* The same by interned name, from a kept copy of the name's plain font:
   the path every font handle is made on. */
juce::Font resolved_font(const symbol *name, float height, bool bold, bool italic);

/* Whether the face a font name resolves to is monospaced: fontconfig's
   spacing for its family is mono or charcell (the toolkit keeps the face's
   own flag to itself). A face whose "i" and "W" advance differently is not
   (fontconfig would call it proportional or dual-width) and is answered
   without fontconfig. Answers are kept per family. */
bool font_is_fixed_width(const juce::String &name);

} // namespace qor
