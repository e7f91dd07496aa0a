/*
** platform/system/juce_text.h
** Text in the program's form (UTF-8 bytes) as the toolkit's strings.
** The toolkit takes UTF-8 on trust: a malformed sequence (an overlong
** form, a stray continuation byte, a sequence cut short) makes it size a
** string by one reading and copy it by another, past the end of its
** buffer. Documents, clipboards and peers can carry such bytes, so every
** conversion goes through here.
*/
#pragma once

#include <juce_core/juce_core.h>

namespace qor {

// At most `bytes` bytes (all when negative), ending at a zero. Each
// malformed sequence becomes one U+FFFD; well-formed text converts as it
// stands.
juce::String juce_text(const char *utf8, int bytes = -1);

// True when the bytes are well-formed UTF-8 with no encoded zero.
bool utf8_well_formed(const char *utf8, size_t bytes);

} // namespace qor
