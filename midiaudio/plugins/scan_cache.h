/*
** midiaudio/plugins/scan_cache.h
** The per-format scan cache "<format>_Scanned_64.xml" in the preferences
** folder: the toolkit's known-plug-in list as XML, so that a plug-in's
** description is found again without asking its format to scan it.
*/
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace qor::plugins {

/* The cache file of the format, or an empty file without a preferences
   folder. */
juce::File scan_cache_file(const juce::String &formatname);

/* The list the XML text holds; empty when it is not a known-plug-in list. */
void scan_cache_read(const juce::String &xmltext, juce::KnownPluginList &list);

/* The description of (path, name, unique id) in the list, or null. */
std::unique_ptr<juce::PluginDescription> scan_cache_find(const juce::KnownPluginList &list,
                                                          const juce::String &path,
                                                          const juce::String &name, int uid);

/* The same through the format's cache file. */
std::unique_ptr<juce::PluginDescription> scan_cache_lookup(const juce::String &formatname,
                                                            const juce::String &path,
                                                            const juce::String &name, int uid);

/* Adds the description (replacing an equal one) and writes the whole
   list back, atomically. False when the file could not be written. */
bool scan_cache_add(const juce::String &formatname, const juce::PluginDescription &d);

} // namespace qor::plugins
