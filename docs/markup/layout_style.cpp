/*
** docs/markup/layout_style.cpp
** The style of a piece in a layout pass: its font from the font stack
** and the depth counters, its colour, the colour syntax, and folding
** whitespace into the pass's fixed buffers.
*/
#include "docs/markup/layout.h"

#include "docs/markup/markup_component.h"

#include "graphics/color/color_convert.h"

#include <cstring>

namespace {

constexpr size_t kKeptFonts = 64;

bool is_zero(const jrgba &c) { return c.red == 0 && c.green == 0 && c.blue == 0 && c.alpha == 0; }

int hex_digit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The length of the UTF-8 character whose lead byte this is (Expat hands
// over valid UTF-8 only; a stray byte counts as one).
size_t utf8_length(unsigned char lead) {
    if (lead < 0xC0)
        return 1;
    if (lead < 0xE0)
        return 2;
    if (lead < 0xF0)
        return 3;
    return 4;
}

bool is_whitespace(const char *p, size_t n) {
    const auto lead = static_cast<unsigned char>(*p);
    if (n == 1)
        return lead == ' ' || (lead >= 9 && lead <= 13);
    return juce::CharacterFunctions::isWhitespace(juce::CharPointer_UTF8(p).getAndAdvance());
}

} // namespace

extern "C" void layout_hexcolorstring2jrgba(const char *text, jrgba *colour) {
    *colour = {0, 0, 0, 1};
    if (!text)
        return;
    if (*text == '#')
        ++text;
    if (std::strlen(text) != 6)
        return;
    int v[6];
    for (int i = 0; i < 6; ++i)
        if ((v[i] = hex_digit(text[i])) < 0)
            return; // not a colour: black, as any other malformed value
    colour->red = (v[0] * 16 + v[1]) / 255.0;
    colour->green = (v[2] * 16 + v[3]) / 255.0;
    colour->blue = (v[4] * 16 + v[5]) / 255.0;
}

void layout_update_style(_layout *x) {
    if (!x->fonts)
        x->fonts = new _layoutfonts;
    _layoutfonts &f = *x->fonts;
    f.face = nullptr;
    f.size = -1;
    bool coloured = false;
    f.colour = juce::Colours::transparentBlack;
    for (qlong i = x->fontstack ? linklist_getsize(x->fontstack) - 1 : -1; i >= 0; --i) {
        auto *tag = static_cast<_fonttag *>(linklist_getindex(x->fontstack, i));
        if (!f.face && tag->face && tag->face->name[0])
            f.face = tag->face;
        if (f.size == -1 && tag->size != -1)
            f.size = tag->size;
        if (!coloured && !is_zero(tag->colour)) {
            f.colour = juce_color_from_jrgba(&tag->colour);
            coloured = true;
        }
    }
    f.linkcolour = juce_color_from_jrgba(&x->linkcolour);
}

const juce::Font &layout_style_font(_layout *x, long inLink) {
    if (!x->fonts)
        layout_update_style(x);
    _layoutfonts &f = *x->fonts;
    const bool bold = inLink ? x->linkbold != 0 : x->bolddepth > 0;
    const bool italic = x->italicdepth > 0;
    const bool underline = inLink ? x->linkunderline != 0 : x->underlinedepth > 0;
    // Making a font looks its typeface up: a pass keeps every style it made.
    const uint32_t style = uint32_t(bold) | uint32_t(italic) << 1 | uint32_t(underline) << 2;
    // A component keeps them from pass to pass; a document uses a few.
    std::vector<_layoutfonts::Entry> &made = x->component ? x->component->getMadeFonts() : f.entries;
    for (const _layoutfonts::Entry &e : made)
        if (e.face == f.face && e.size == f.size && e.style == style)
            return e.font;
    if (made.size() >= kKeptFonts)
        made.clear();
    juce::Font font;
    if (f.face)
        font.setTypefaceName(juce::String::fromUTF8(f.face->name));
    font = font.withPointHeight(float(f.size));
    font.setBold(bold);
    font.setItalic(italic);
    font.setUnderline(underline);
    made.push_back({f.face, f.size, style, font});
    return made.back().font;
}

juce::Font layout_current_font(_layout *x, long inLink) { return layout_style_font(x, inLink); }

juce::Colour layout_current_color(_layout *x, long inLink) {
    if (!x->fonts)
        layout_update_style(x);
    if (x->current)
        return x->current->hascolour ? juce_color_from_jrgba(&x->current->colour) : x->fonts->linkcolour;
    return inLink ? x->fonts->linkcolour : x->fonts->colour;
}

namespace qor {

void markup_buffer_append(_markupbuffer &buffer, const char *bytes, size_t size) {
    size_t room = size_t(kMarkupBufferSize - 1 - buffer.length);
    if (size > room) {
        // Cut before the first character that does not fit whole.
        size = room;
        while (size > 0 && (static_cast<unsigned char>(bytes[size]) & 0xC0) == 0x80)
            --size;
    }
    std::memcpy(buffer.text + buffer.length, bytes, size);
    buffer.length += int32_t(size);
    buffer.text[buffer.length] = 0;
}

// Writes straight into the buffer, ASCII without decoding: a pass folds
// every character it shows.
void markup_buffer_append_folded(_markupbuffer &buffer, const char *bytes, size_t size, bool afterWhitespace) {
    bool inRun = afterWhitespace;
    bool dropRun = afterWhitespace;
    char *out = buffer.text + buffer.length;
    char *const last = buffer.text + kMarkupBufferSize - 1;
    for (size_t i = 0; i < size;) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        const size_t n = lead < 0x80 ? 1 : std::min(utf8_length(lead), size - i);
        if (is_whitespace(bytes + i, n)) {
            if (!inRun && !dropRun) {
                if (out == last)
                    break;
                *out++ = ' ';
            }
            inRun = true;
        } else {
            if (size_t(last - out) < n)
                break;
            for (size_t k = 0; k < n; ++k)
                *out++ = bytes[i + k];
            inRun = dropRun = false;
        }
        i += n;
    }
    *out = 0;
    buffer.length = int32_t(out - buffer.text);
}

} // namespace qor

void layout_fix_whitespace(juce::String &text, bool afterWhitespace) {
    juce::String folded;
    folded.preallocateBytes(text.getNumBytesAsUTF8());
    bool inRun = afterWhitespace, dropRun = afterWhitespace;
    for (auto p = text.getCharPointer(); !p.isEmpty();) {
        const juce::juce_wchar c = p.getAndAdvance();
        if (juce::CharacterFunctions::isWhitespace(c)) {
            if (!inRun && !dropRun)
                folded << ' ';
            inRun = true;
        } else {
            folded << juce::String::charToString(c);
            inRun = dropRun = false;
        }
    }
    text = folded;
}
