/*
** files/translation/translation_string.cpp
** Interface text in the user's language as the toolkit's own string.
*/
#include "files/translation/translation_string.h"
#include "platform/system/juce_text.h"

#include "files/translation/translation.h"

#include "qor/symbol.h"

juce::String String_tr(const char *text) {
    return qor::juce_text(gensym_tr(text ? text : "")->name);
}
