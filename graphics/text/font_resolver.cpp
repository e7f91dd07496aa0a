/*
** graphics/text/font_resolver.cpp
** Font names resolved to installed faces: the family as the toolkit lists
** it, else a listed family followed by one of its styles, else what
** fontconfig substitutes for the name. Answers are kept per name.
*/
#include "graphics/text/font_resolver.h"
#include "platform/fonts/font_scan.h"
#include "platform/system/juce_text.h"

#include "qor/symbol.h"

#include <fontconfig/fontconfig.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <unordered_map>
#include <mutex>
#include <vector>

namespace {

struct Cache {
    std::mutex lock;
    std::map<juce::String, qor::ResolvedFont> names;
    std::map<juce::String, bool> fixed;
    std::vector<juce::String> families; // the toolkit's, read on first need
    bool scanned = false;
};

Cache &cache() {
    // Kept past static destruction for late callers; it holds no toolkit
    // object that counts its instances.
    static Cache *c = new Cache;
    return *c;
}

const std::vector<juce::String> &families(Cache &c) {
    if (!c.scanned) {
        qor::font_scan_wait();
        const juce::StringArray names = juce::Font::findAllTypefaceNames();
        c.families.assign(names.begin(), names.end());
        c.scanned = true;
    }
    return c.families;
}

bool is_placeholder(const juce::String &name) {
    return name.startsWithChar('<') && name.endsWithChar('>');
}

// The listed family of that name, ignoring case; empty for none.
juce::String listed_family(Cache &c, const juce::String &name) {
    juce::String found;
    for (const auto &family : families(c)) {
        if (family == name)
            return family;
        if (found.isEmpty() && family.equalsIgnoreCase(name))
            found = family;
    }
    return found;
}

// "Family Style" where Family is listed and Style is one of its styles;
// the longest family wins ("DejaVu Sans Mono Bold" is not "DejaVu Sans").
bool split_family_style(Cache &c, const juce::String &name, qor::ResolvedFont &out) {
    juce::String best;
    for (const auto &family : families(c))
        if (family.length() > best.length() && name.length() > family.length() + 1 &&
            name.startsWithIgnoreCase(family) && name[family.length()] == ' ')
            best = family;
    if (best.isEmpty())
        return false;
    const juce::String style = name.substring(best.length() + 1).trim();
    for (const auto &s : juce::Font::findAllTypefaceStyles(best))
        if (s.equalsIgnoreCase(style)) {
            out = {best, s};
            return true;
        }
    return false;
}

// fontconfig loads its configuration on first use and keeps it for the
// process; it is let go at exit so that nothing of it outlives the program.
void fontconfig_release_at_exit() {
    static std::once_flag once;
    std::call_once(once, [] { std::atexit(FcFini); });
}

// fontconfig's best match for the name, as a pattern the caller frees.
FcPattern *fontconfig_match(const juce::String &family) {
    fontconfig_release_at_exit();
    FcPattern *pattern = FcPatternCreate();
    if (!pattern)
        return nullptr;
    FcPatternAddString(pattern, FC_FAMILY, (const FcChar8 *)family.toRawUTF8());
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern *match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    return match;
}

// Whether the face's narrowest and widest letters advance differently.
bool advances_differ(const juce::Font &font) {
    const float narrow = font.getStringWidthFloat("i"), wide = font.getStringWidthFloat("W");
    return narrow > 0 && wide > 0 && std::abs(wide - narrow) > 0.01f * wide;
}

juce::String substituted_family(const juce::String &name) {
    juce::String family;
    if (FcPattern *match = fontconfig_match(name)) {
        FcChar8 *value = nullptr;
        if (FcPatternGetString(match, FC_FAMILY, 0, &value) == FcResultMatch && value)
            family = qor::juce_text((const char *)value);
        FcPatternDestroy(match);
    }
    return family;
}

qor::ResolvedFont resolve_uncached(Cache &c, const juce::String &name) {
    if (name.isEmpty())
        return {juce::Font::getDefaultSansSerifFontName(), {}};
    if (is_placeholder(name))
        return {name, {}};
    if (juce::String family = listed_family(c, name); family.isNotEmpty())
        return {family, {}};
    qor::ResolvedFont split;
    if (split_family_style(c, name, split))
        return split;
    if (juce::String family = listed_family(c, substituted_family(name)); family.isNotEmpty())
        return {family, {}};
    return {juce::Font::getDefaultSansSerifFontName(), {}};
}

// The plain toolkit font of each name made so far, its face already
// looked up: a new font of the name copies it instead of searching the
// toolkit's faces again. Toolkit fonts count their instances, so these go
// at the toolkit's shut-down with its other shared objects.
class PreparedFonts : public juce::DeletedAtShutdown {
public:
    std::unordered_map<const symbol *, juce::Font> fonts;
    ~PreparedFonts() override;
};

PreparedFonts *prepared = nullptr; // under the cache's lock

PreparedFonts::~PreparedFonts() {
    std::lock_guard<std::mutex> hold(cache().lock);
    prepared = nullptr;
}

juce::Font plain_font(const qor::ResolvedFont &r) {
    juce::Font font = r.style.isEmpty() ? juce::Font(r.family, 12.0f, juce::Font::plain)
                                        : juce::Font(r.family, r.style, 12.0f);
    font.getTypefacePtr(); // looked up once, kept by every copy
    return font;
}

// The prepared font of the name into `font`; false when there is none yet.
bool prepared_font(const symbol *name, juce::Font &font) {
    std::lock_guard<std::mutex> hold(cache().lock);
    if (!prepared)
        prepared = new PreparedFonts;
    auto it = prepared->fonts.find(name);
    if (it == prepared->fonts.end())
        return false;
    font = it->second;
    return true;
}

// Keeps the font for the name, unless another thread kept one first;
// answers the kept one.
juce::Font keep_prepared_font(const symbol *name, const juce::Font &font) {
    std::lock_guard<std::mutex> hold(cache().lock);
    if (!prepared)
        prepared = new PreparedFonts;
    return prepared->fonts.emplace(name, font).first->second;
}

} // namespace

namespace qor {

// The face is looked up outside the lock: the toolkit asks the default
// look and feel for it, and that look resolves names here too.
juce::Font resolved_font(const symbol *name, float height, bool bold, bool italic) {
    juce::Font font;
    if (!prepared_font(name, font)) {
        font = plain_font(resolve_font_name(qor::juce_text(name->name)));
        font = keep_prepared_font(name, font);
    }
    if (bold)
        font.setBold(true);
    if (italic)
        font.setItalic(true);
    return font.withHeight(height);
}

ResolvedFont resolve_font_name(const juce::String &name) {
    Cache &c = cache();
    std::lock_guard<std::mutex> hold(c.lock);
    if (auto it = c.names.find(name); it != c.names.end())
        return it->second;
    ResolvedFont r = resolve_uncached(c, name);
    c.names.emplace(name, r);
    return r;
}

juce::Font resolved_font(const juce::String &name, float height, bool bold, bool italic) {
    const ResolvedFont r = resolve_font_name(name);
    juce::Font font = r.style.isEmpty() ? juce::Font(r.family, height, juce::Font::plain)
                                        : juce::Font(r.family, r.style, height);
    if (bold)
        font.setBold(true);
    if (italic)
        font.setItalic(true);
    return font;
}

juce::String italic_style(const juce::String &family, bool bold) {
    const juce::String asked = bold ? "Bold Italic" : "Italic";
    juce::String best, any;
    for (const juce::String &style : juce::Font::findAllTypefaceStyles(family)) {
        if (style.equalsIgnoreCase(asked))
            return style;
        if (!style.containsIgnoreCase("italic") && !style.containsIgnoreCase("oblique"))
            continue;
        // The shortest name is the plainest: "Oblique" before
        // "Condensed Oblique" or "ExtraLight Oblique".
        if (any.isEmpty() || style.length() < any.length())
            any = style;
        if (style.containsIgnoreCase("bold") == bold && (best.isEmpty() || style.length() < best.length()))
            best = style;
    }
    return best.isNotEmpty() ? best : any;
}

bool font_is_fixed_width(const juce::String &name) {
    const juce::Font font = resolved_font(name, 12.0f, false, false);
    auto face = font.getTypefacePtr();
    const juce::String family = face ? face->getName() : font.getTypefaceName();
    Cache &c = cache();
    {
        std::lock_guard<std::mutex> hold(c.lock);
        if (auto it = c.fixed.find(family); it != c.fixed.end())
            return it->second;
    }
    // Letters of two widths make the face proportional (or dual-width),
    // whatever fontconfig would say: the usual answer is had without
    // loading fontconfig's configuration, tens of milliseconds of a
    // start-up that shows the console.
    int spacing = FC_PROPORTIONAL;
    if (!advances_differ(font))
        if (FcPattern *match = fontconfig_match(family)) {
            if (FcPatternGetInteger(match, FC_SPACING, 0, &spacing) != FcResultMatch)
                spacing = FC_PROPORTIONAL;
            FcPatternDestroy(match);
        }
    const bool fixed = spacing == FC_MONO || spacing == FC_CHARCELL;
    std::lock_guard<std::mutex> hold(c.lock);
    c.fixed[family] = fixed;
    return fixed;
}

} // namespace qor
