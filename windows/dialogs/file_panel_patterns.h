/*
** windows/dialogs/file_panel_patterns.h
** What an open panel shows: the star patterns of the listed types'
** suffixes, the filter list made of them, and the file filter that shows
** an entry when a pattern matches its name (case ignored) or it is a
** folder. Neither the pattern text nor the list has a fixed limit.
*/
#pragma once

#include "qor/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

/* "*<suffix>" for each suffix the format table registers for each listed
   type, in order, joined with ",". */
juce::String cocoa_utils_typestopatterns(const uint32_t *types, qlong count);
/* The pattern text split on ";", "," and ":" into trimmed patterns, empty
   ones dropped. */
juce::StringArray cocoa_utils_patternfilters(const juce::String &patterns);

namespace qor {

class PatternFileFilter : public juce::FileFilter {
public:
    explicit PatternFileFilter(const juce::StringArray &filters);
    bool isFileSuitable(const juce::File &file) const override;
    bool isDirectorySuitable(const juce::File &) const override { return true; }
    /* Whether a file of that name is shown: no filters, or one matches. */
    bool matches(const juce::String &filename) const;

private:
    juce::StringArray filters;
};

} // namespace qor
