/*
** graphics/text/jfont_measure.cpp
** Measuring text with a font: extents, string widths, wrapped blocks, the
** em square, the height ratio of old documents' sizes, and shortening a
** text with an ellipsis to fit a width.
*/
#include "core/utilities/c_edge.h"
#include "platform/system/juce_text.h"
#include "graphics/context/jfont_record.h"
#include "graphics/text/textlayout_record.h"

#include <cstring>
#include <string>
#include <vector>

// Measures text in a handle's font and shortens text in place to fit a width. Wrapped text is
// measured by laying it out with the same layout_text that fills text layouts, so both wrap alike.
// Null output pointers are skipped. Shortening takes two steps: shortened picks the cut by
// measured width, then whole_characters limits the result to the bytes the buffer can hold.
void jfont_extents(t_jfont *font, t_jgraphics_font_extents *extents) {
    if (!font || !extents)
        return;
    extents->ascent = font->font.getAscent();
    extents->descent = font->font.getDescent();
    extents->height = font->font.getHeight();
    // No maximum advance is worked out; both fields are set to 0 so that they hold no leftover
    // values.
    extents->max_x_advance = 0;
    extents->max_y_advance = 0;
}

void jfont_text_measure(t_jfont *font, const char *utf8, double *width, double *height) {
    if (!font)
        return;
    // This is the font's height, whatever the text, and it is written even when the text is null.
    if (height)
        *height = font->font.getHeight();
    if (utf8 && width)
        qor::edge([&] { *width = font->font.getStringWidthFloat(qor::juce_text(utf8)); });
}

void jfont_text_measuretext_wrapped(t_jfont *font, const char *utf8, double wrapwidth,
                                    int includewhitespace, double *width, double *height,
                                    int *numlines) {
    if (!font || !utf8)
        return;
    qor::edge([&] {
        juce::GlyphArrangement glyphs;
        // The height of 100 does not limit the text: it just has to be nonzero, because
        // layout_text leaves the arrangement empty for a zero side. A wrapwidth of 0 therefore
        // measures as 0 by 0 with 0 lines.
        qor::layout_text(glyphs, qor::juce_text(utf8), font->font, 0, 0, wrapwidth, 100,
                         JGRAPHICS_TEXT_JUSTIFICATION_LEFT, 0);
        const auto box = qor::layout_bounds(glyphs, 0, -1, includewhitespace != 0);
        if (width)
            *width = box.getWidth();
        if (height)
            *height = box.getHeight();
        if (numlines)
            *numlines = qor::layout_lines(glyphs);
    });
}

void jfont_get_em_dimensions(t_jfont *font, double *width, double *height) {
    if (!font)
        return;
    qor::edge([&] {
        auto face = font->font.getTypefacePtr();
        if (!face)
            return;
        const double h = font->font.getHeight();
        if (height)
            *height = h;
        // The typeface measures at a height of 1, so its answer is scaled: 0.8 at height 20 gives
        // 16.
        if (width)
            *width = face->getStringWidth("M") * h;
    });
}

double jfont_get_heighttocharheightratio(t_jfont *font) {
    if (!font)
        return 1;
    return qor::edge(1.0, [&] {
        auto face = font->font.getTypefacePtr();
        // The factor turns a height into points, so its inverse is height per point: 0.8 gives
        // 1.25. Without a face, or with a factor of 0, the ratio is 1.
        const double factor = face ? face->getHeightToPointsFactor() : 0;
        return factor > 0 ? 1.0 / factor : 1.0;
    });
}

namespace {

// One character, but three bytes, all of which count against the buffer size in
// jfont_ellipsifytext.
constexpr const char *ELLIPSIS = "\xE2\x80\xA6";

// UTF-8 bytes after a character's first have the top bits 10.
bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The byte offsets at which the text's characters start.
std::vector<size_t> character_starts(const std::string &text) {
    std::vector<size_t> starts;
    for (size_t i = 0; i < text.size(); i++)
        if (!continuation(text[i]))
            starts.push_back(i);
    return starts;
}

double width_of(const juce::Font &font, const std::string &text) {
    return font.getStringWidthFloat(qor::juce_text(text.data(), int(text.size())));
}

// The longest prefix of whole characters that fits with the ellipsis,
// followed by it; empty when the text needs no change.
std::string shortened(const juce::Font &font, const std::string &text, double width) {
    // An empty result tells the caller to leave the text alone. The comparison is strict, so a
    // text exactly as wide as the limit is still shortened.
    if (width_of(font, text) < width)
        return {};
    const double ellipsis = width_of(font, ELLIPSIS);
    if (ellipsis > width)
        return {};
    const std::vector<size_t> starts = character_starts(text);
    size_t keep = 0;
    // Tries the longest prefix first; starts[n] is the length in bytes of the first n characters.
    // For "añb" the starts are 0, 1 and 3, so it tries "añ", then "a", then nothing.
    for (size_t n = starts.size(); n-- > 0;)
        if (width_of(font, text.substr(0, starts[n])) + ellipsis <= width) {
            keep = starts[n];
            break;
        }
    return text.substr(0, keep) + ELLIPSIS;
}

// At most limit bytes of the text, never ending inside a character.
size_t whole_characters(const std::string &text, size_t limit) {
    if (text.size() <= limit)
        return text.size();
    size_t end = limit;
    // text[end] is the first byte left out; if it continues a character, the cut moves back to
    // that character's start. "añb" with a limit of 2 keeps 1 byte.
    while (end > 0 && continuation(text[end]))
        end--;
    return end;
}

} // namespace

void jfont_ellipsifytext(t_jfont *font, char *utf8, qlong size, double width) {
    if (!font || !utf8 || size <= 0)
        return;
    qor::edge([&] {
        const std::string text(utf8, strnlen(utf8, size_t(size)));
        std::string result = shortened(font->font, text, width);
        // A text shorter than size has its terminator inside the buffer, so nothing needs writing.
        if (result.empty() && text.size() < size_t(size))
            return;
        if (result.empty()) // no terminator inside the buffer: end it there
            result = text;
        // One byte is held back for the terminator. The ellipsis can make the result longer than
        // the original: "abc…" is 6 bytes, so a buffer of 5 receives just "abc".
        const size_t n = whole_characters(result, size_t(size) - 1);
        std::memcpy(utf8, result.data(), n);
        utf8[n] = '\0';
    });
}
