/*
** graphics/context/jfont_record.h
** The font record, as the drawing state embeds it: a reference count, the
** name the font was made with and the toolkit font (resolved family, size,
** bold, italic, underline). A fresh record holds the toolkit's default
** font and no name of its own.
*/
#pragma once

#include "qor/jgraphics.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

struct _jfont {
    int32_t references = 1;
    symbol *family = nullptr; // as made or set; null: the toolkit font's family
    juce::Font font;
};

namespace qor {

/* Every point size is multiplied by this when a font is made or resized
   and divided by it when read back. */
constexpr double FONT_SCALE = 1.0;

/* A font of the name, resolved to an installed face, at the point size. */
juce::Font make_font(const char *family, bool bold, bool italic, double size);

/* The record's font set to the family, keeping size, bold, italic and
   underline. */
void set_font_family(t_jfont *font, symbol *family);

} // namespace qor
