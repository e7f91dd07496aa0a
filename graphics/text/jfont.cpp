/*
** graphics/text/jfont.cpp
** Font handles: made from a family name through the resolver, counted,
** and their family, slant, weight, size and underline read and changed.
*/
#include "core/utilities/c_edge.h"
#include "graphics/context/jfont_record.h"
#include "graphics/text/font_resolver.h"
#include "patcher/patchers/patchers_hooks.h"
#include "qor/symbol.h"

namespace qor {

// Makes font handles from a family name and lets callers read or change the font inside them. A
// new or renamed font goes through the resolver, while slant, weight, size and underline are
// changed directly on the toolkit font held in the handle. Sizes are multiplied by FONT_SCALE on
// the way in and divided by it on the way out, so callers get back the size they gave. The handle
// also records the family as it was asked for.
juce::Font make_font(const char *family, bool bold, bool italic, double size) {
    juce::Font font = resolved_font(juce::String::fromUTF8(family ? family : ""), 12.0f, bold,
                                    italic);
    return font.withPointHeight(float(size * FONT_SCALE));
}

void set_font_family(t_jfont *font, symbol *family) {
    // This refers to the handle's own font, so all reads from it must come before the assignment
    // below.
    const juce::Font &old = font->font;
    // make_font multiplies by FONT_SCALE again, so the current height is divided by it first and
    // the size stays the same.
    juce::Font made = make_font(family->name, old.isBold(), old.isItalic(),
                                old.getHeightInPoints() / FONT_SCALE);
    // Underline is not among make_font's arguments and would be lost without this copy.
    made.setUnderline(old.isUnderlined());
    font->font = made;
    font->family = family;
}

} // namespace qor

double jgraphics_getfontscale(void) { return qor::FONT_SCALE; }

namespace {

t_jfont *new_font(const char *family, bool bold, bool italic, double size) {
    return qor::edge(nullptr, [&]() -> t_jfont * {
        auto *font = new t_jfont;
        font->font = qor::make_font(family, bold, italic, size);
        // Keeps the name the caller gave, not the face it resolved to, so jfont_get_family answers
        // with the requested name.
        font->family = gensym(family ? family : "");
        return font;
    });
}

} // namespace

t_jfont *jfont_create(const char *family, t_jgraphics_font_slant slant,
                      t_jgraphics_font_weight weight, double size) {
    return new_font(family, weight != 0, slant != 0, size);
}

t_jfont *jfont_create_from_qorfont(qlong number, double size) {
    symbol *name = nullptr;
    if (auto getname = qor::patchers_hooks().fontinfo_getname)
        name = getname(number);
    // A missing hook, a null name and an empty name all end up as "Courier".
    const char *family = name && name->name[0] ? name->name : "Courier";
    return new_font(family, false, false, size);
}

t_jfont *jfont_reference(t_jfont *font) {
    if (font)
        font->references++;
    return font;
}

// Gives up one reference; the handle is deleted once the count reaches zero, so it must not be
// used after the last matching call.
void jfont_destroy(t_jfont *font) {
    if (font && --font->references <= 0)
        delete font;
}

// Compares the toolkit fonts, not the recorded family names. A null on either side is unequal,
// even null with null.
int jfont_isequalto(t_jfont *a, t_jfont *b) { return a && b && a->font == b->font; }

void jfont_set_family(t_jfont *font, symbol *family) {
    if (font && family)
        qor::edge([&] { qor::set_font_family(font, family); });
}

symbol *jfont_get_family(t_jfont *font) {
    if (!font)
        return gensym("");
    if (font->family)
        return font->family;
    return qor::edge(gensym(""), [&] { return gensym(font->font.getTypefaceName().toRawUTF8()); });
}

void jfont_set_slant(t_jfont *font, t_jgraphics_font_slant slant) {
    if (font)
        font->font.setItalic(slant == JGRAPHICS_FONT_SLANT_ITALIC);
}

t_jgraphics_font_slant jfont_get_slant(t_jfont *font) {
    return font && font->font.isItalic() ? JGRAPHICS_FONT_SLANT_ITALIC
                                         : JGRAPHICS_FONT_SLANT_NORMAL;
}

void jfont_set_weight(t_jfont *font, t_jgraphics_font_weight weight) {
    if (font)
        font->font.setBold(weight == JGRAPHICS_FONT_WEIGHT_BOLD);
}

t_jgraphics_font_weight jfont_get_weight(t_jfont *font) {
    return font && font->font.isBold() ? JGRAPHICS_FONT_WEIGHT_BOLD
                                       : JGRAPHICS_FONT_WEIGHT_NORMAL;
}

void jfont_set_font_size(t_jfont *font, double size) {
    // withPointHeight returns a changed copy, so the result has to be stored back.
    if (font)
        font->font = font->font.withPointHeight(float(size * qor::FONT_SCALE));
}

double jfont_get_font_size(t_jfont *font) {
    return font ? font->font.getHeightInPoints() / qor::FONT_SCALE : 0;
}

void jfont_set_underline(t_jfont *font, int underline) {
    if (font)
        font->font.setUnderline(underline != 0);
}

int jfont_get_underline(t_jfont *font) { return font && font->font.isUnderlined(); }
