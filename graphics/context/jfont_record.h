/*
** graphics/context/jfont_record.h
** The font record, as the drawing state embeds it: a reference count and
** the toolkit font (family, size, bold, italic, underline). A fresh record
** holds the toolkit's default font.
*/
#pragma once

#include "qor/jgraphics.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

struct _jfont {
    int32_t references = 1;
    juce::Font font;
};
