/*
** files/translation/translation_string.h
** Interface text in the user's language as the toolkit's own string, for
** the windows and menus that draw it.
*/
#pragma once

#include <juce_core/juce_core.h>

/* The text of gensym_tr(text) as a toolkit string (UTF-8). */
juce::String String_tr(const char *text);
