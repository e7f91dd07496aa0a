/*
** midiaudio/plugins/plugin_formats.h
** The process's plug-in formats and, for each format that has them, the
** kinds of preset file it writes.
*/
#pragma once

#include "qor/types.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>

namespace qor::plugins {

/* The format manager: the toolkit's default formats, deleted by the
   toolkit when it shuts down. */
class Q52AudioPluginFormatManager : public juce::AudioPluginFormatManager,
                                    public juce::DeletedAtShutdown {
public:
    Q52AudioPluginFormatManager() { addDefaultFormats(); }
    ~Q52AudioPluginFormatManager() override { clearSingletonInstance(); }
    JUCE_DECLARE_SINGLETON(Q52AudioPluginFormatManager, false)
};

/* The file kinds of one format's presets. */
struct PresetFormat {
    bool hasbanks;
    symbol *banksuffix;    // the empty symbol without banks
    symbol *programsuffix;
    uint32_t banktype;     // 0 without banks
    uint32_t programtype;
};

/* The manager, made with the preset records at the first call: making the
   formats reads every plug-in folder, which a process that hosts nothing
   should not pay for. Main thread. */
juce::AudioPluginFormatManager &format_manager();

/* The format whose name equals `name` ignoring case, or null. */
juce::AudioPluginFormat *find_format(const char *name);

/* The preset record kept under exactly this name symbol, or null. */
const PresetFormat *find_preset_format(symbol *name);

} // namespace qor::plugins
