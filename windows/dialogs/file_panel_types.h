/*
** windows/dialogs/file_panel_types.h
** The document types a save panel offers. This platform has no bundle of
** document types: the format table's described rows stand for them, a
** type's names being the descriptions of its rows (a type without one is
** offered under its four-character text), a name's extension the suffix
** of its first row. Nothing is cut: every type and every name is offered.
*/
#pragma once

#include "qor/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

/* The names standing for the type, in the table's order. */
juce::StringArray cocoa_utils_ostype_to_cfbundletypes(uint32_t type);
/* The first extension (without the dot) of the name among the types;
   empty when it has none. */
juce::String cocoa_utils_cfbundletype_extension(const juce::String &name, const uint32_t *types,
                                                qlong count);
/* The first listed type the name stands for; 0 when none. */
uint32_t cocoa_utils_cfbundletype_to_ostype(const juce::String &name, const uint32_t *types,
                                            qlong count);

namespace qor {

/* The names a save panel offers for the types: none when there is no
   choice to make (no types, a first type 0, or the single type "TEXT");
   else every type's names in order, the first name whose extension is
   the default name's suffix trading places with the first when there are two or
   more. */
juce::StringArray save_panel_type_names(const uint32_t *types, qlong count,
                                        const char *defaultname);

} // namespace qor
