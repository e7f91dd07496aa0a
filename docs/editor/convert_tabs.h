/*
** docs/editor/convert_tabs.h
** `convertTabs`: tabs expanded to spaces the way annotation text is
** measured. Each tab counts by its index in the whole text converted so
** far, not by its column within its line.
*/
#pragma once

#include <juce_core/juce_core.h>

// tabSize is at least 1.
juce::String convertTabs(const juce::String &text, int tabSize);
