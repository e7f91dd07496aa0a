/*
** graphics/text/textlayout_record.h
** The text layout record: positioned glyphs, each with its character,
** font, x, baseline and width, and the colour the layout draws in.
*/
#pragma once

#include "qor/jgraphics.h"

#include <juce_graphics/juce_graphics.h>

struct _jtextlayout {
    juce::GlyphArrangement glyphs;
    jrgba color{0, 0, 0, 1};
};

namespace qor {

/* Lays the text out in the rect as jtextlayout_set does, replacing what
   the arrangement held. */
void layout_text(juce::GlyphArrangement &glyphs, const juce::String &text, const juce::Font &font,
                 double x, double y, double width, double height, int justification, int flags);

/* The bounding box of count glyphs from the first (-1: the rest), empty
   past the end, and how often the baseline changes along all glyphs. */
juce::Rectangle<float> layout_bounds(const juce::GlyphArrangement &glyphs, int first, int count,
                                     bool whitespace);
int layout_lines(const juce::GlyphArrangement &glyphs);

} // namespace qor
