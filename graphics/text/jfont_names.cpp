/*
** graphics/text/jfont_names.cpp
** Font names: the installed faces as a list, a name's concrete family and
** style, whether a family is monospaced, and the toolkit's default names.
*/
#include "core/utilities/c_edge.h"
#include "platform/system/juce_text.h"
#include "platform/fonts/font_scan.h"
#include "graphics/text/font_resolver.h"
#include "qor/jgraphics.h"
#include "qor/sysmem.h"
#include "qor/symbol.h"

#include <cstring>
#include <mutex>

namespace {

// Answers questions about font names: which faces are installed, which face a name leads to,
// whether it is monospaced, and what the toolkit's defaults are called. Names go out either as
// interned symbols or as text that copy_terminated fits into a buffer. The platform name takes two
// calls in order: one with a null buffer stores it, and a later one with a buffer copies it out.
symbol *face_entry(const juce::String &family, const juce::String &style) {
    // "Serif" with style "Bold" is listed as "Serif Bold", but with "Regular", in any letter case,
    // as plain "Serif".
    const juce::String name = style.equalsIgnoreCase("Regular") ? family : family + " " + style;
    return gensym(name.toRawUTF8());
}

void copy_terminated(char *buffer, qlong size, const juce::String &text) {
    if (!buffer || size <= 0)
        return;
    const char *utf8 = text.toRawUTF8();
    // Leaves room for the terminator: a buffer of 8 takes at most 7 bytes of text.
    size_t n = std::min(std::strlen(utf8), size_t(size) - 1);
    while (n > 0 && (static_cast<unsigned char>(utf8[n]) & 0xC0) == 0x80)
        n--; // never split a character
    std::memcpy(buffer, utf8, n);
    buffer[n] = '\0';
}

// Static storage starts as zeros, so this reads as an empty name until it is filled.
char platform_fontname[128];

} // namespace

qerr jfont_getfontlist(qlong *count, symbol ***list) {
    if (!count || !list)
        return QERR_GENERIC;
    return qor::edge(QERR_GENERIC, [&]() -> qerr {
        std::vector<symbol *> names;
        qor::font_scan_wait();
        for (const auto &family : juce::Font::findAllTypefaceNames())
            for (const auto &style : juce::Font::findAllTypefaceStyles(family))
                names.push_back(face_entry(family, style));
        // Asks for room for at least one entry, so a list without names does not become a request
        // for zero bytes. The block is handed to the caller and not kept here.
        auto **out = static_cast<symbol **>(
            sysmem_newptr(qlong(std::max<size_t>(names.size(), 1) * sizeof(symbol *))));
        // The outputs are written after this check, so a failed allocation leaves the caller's
        // count and list as they were.
        if (!out)
            return QERR_GENERIC;
        std::copy(names.begin(), names.end(), out);
        *count = qlong(names.size());
        *list = out;
        return QERR_NONE;
    });
}

void jfont_normalizefontname(symbol *name, symbol **family, symbol **style) {
    if (!name)
        return;
    qor::edge([&] {
        const juce::Font font =
            qor::resolved_font(qor::juce_text(name->name), 12.0f, false, false);
        // The face actually loaded is asked for its name and style; what the font itself carries
        // is used when there is no face.
        auto face = font.getTypefacePtr();
        if (family)
            *family = gensym((face ? face->getName() : font.getTypefaceName()).toRawUTF8());
        if (style)
            *style = gensym((face ? face->getStyle() : font.getTypefaceStyle()).toRawUTF8());
    });
}

int jfont_isfixedwidth(const char *family) {
    if (!family)
        return 0;
    return qor::edge(
        0, [&] { return qor::font_is_fixed_width(qor::juce_text(family)) ? 1 : 0; });
}

const char *jfont_get_default_fixedwidth_name(void) {
    // The returned pointer refers to this buffer, so it stays valid between calls and must not be
    // freed.
    static char name[256];
    static std::once_flag once;
    // The lookup runs once, and threads arriving meanwhile wait for it, so none reads a
    // half-written name.
    std::call_once(once, [] {
        qor::edge([] {
            auto face =
                juce::Font(juce::Font::getDefaultMonospacedFontName(), 12.0f, juce::Font::plain)
                    .getTypefacePtr();
            // Without a face, the toolkit's own name for its default monospaced font is given
            // instead of a concrete family.
            copy_terminated(name, sizeof name,
                            face ? face->getName() : juce::Font::getDefaultMonospacedFontName());
        });
    });
    return name;
}

void jfont_copy_juce_default_fontname(char *buffer, qlong size) {
    qor::edge([&] { copy_terminated(buffer, size, juce::Font::getDefaultSansSerifFontName()); });
}

void jfont_copy_juce_platform_fontname(char *buffer, qlong size) {
    if (!buffer) {
        jfont_copy_juce_default_fontname(platform_fontname, sizeof platform_fontname);
        return;
    }
    copy_terminated(buffer, size, qor::juce_text(platform_fontname));
}
