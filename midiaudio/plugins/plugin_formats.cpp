/*
** midiaudio/plugins/plugin_formats.cpp
** The format manager and the preset-format records. A record is made only
** for a format the manager offers, and is kept under its name as the
** table writes it, so a differently cased format name finds none.
*/
#include "midiaudio/plugins/plugin_formats.h"

#include "qor/hashtab.h"
#include "qor/symbol.h"

namespace qor::plugins {

JUCE_IMPLEMENT_SINGLETON(Q52AudioPluginFormatManager)

namespace {

constexpr uint32_t fourcc(const char (&c)[5]) {
    return uint32_t(uint8_t(c[0])) << 24 | uint32_t(uint8_t(c[1])) << 16 |
           uint32_t(uint8_t(c[2])) << 8 | uint32_t(uint8_t(c[3]));
}

struct PresetRow {
    const char *format;
    bool hasbanks;
    const char *banksuffix;
    uint32_t banktype;
    const char *programsuffix;
    uint32_t programtype;
};

constexpr PresetRow kPresetRows[] = {
    {"VST", true, "fxb", fourcc("AFxB"), "fxp", fourcc("AFxP")},
    {"AudioUnit", false, "", 0, "aupreset", fourcc("AUps")},
    {"VST3", false, "", 0, "vst3preset", fourcc("V3ps")},
};

hashtab *g_presets = nullptr;

bool offered(juce::AudioPluginFormatManager &m, const char *name) {
    for (int i = 0; i < m.getNumFormats(); ++i)
        if (m.getFormat(i)->getName().equalsIgnoreCase(name))
            return true;
    return false;
}

void make_preset_records(juce::AudioPluginFormatManager &m) {
    g_presets = hashtab_new(0);
    for (const PresetRow &row : kPresetRows) {
        if (!offered(m, row.format))
            continue;
        // Kept to the end of the process, as the table is.
        auto *p = new PresetFormat{row.hasbanks, gensym(row.banksuffix), gensym(row.programsuffix),
                                   row.banktype, row.programtype};
        hashtab_store(g_presets, gensym(row.format), p);
    }
}

} // namespace

juce::AudioPluginFormatManager &format_manager() {
    const bool fresh = Q52AudioPluginFormatManager::getInstanceWithoutCreating() == nullptr;
    juce::AudioPluginFormatManager &m = *Q52AudioPluginFormatManager::getInstance();
    if (fresh && !g_presets)
        make_preset_records(m);
    return m;
}

juce::AudioPluginFormat *find_format(const char *name) {
    juce::AudioPluginFormatManager &m = format_manager();
    for (int i = 0; i < m.getNumFormats(); ++i)
        if (m.getFormat(i)->getName().equalsIgnoreCase(juce::String::fromUTF8(name)))
            return m.getFormat(i);
    return nullptr;
}

const PresetFormat *find_preset_format(symbol *name) {
    format_manager();
    void *p = nullptr;
    if (!name || hashtab_lookup(g_presets, name, &p) != 0)
        return nullptr;
    return static_cast<const PresetFormat *>(p);
}

} // namespace qor::plugins
