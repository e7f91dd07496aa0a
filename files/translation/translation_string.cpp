/*
** files/translation/translation_string.cpp
** Interface text in the user's language as the toolkit's own string.
*/
#include "files/translation/translation_string.h"

#include "files/translation/translation.h"

#include "qor/symbol.h"

juce::String String_tr(const char *text) {
    return juce::String::fromUTF8(gensym_tr(text ? text : "")->name);
}
