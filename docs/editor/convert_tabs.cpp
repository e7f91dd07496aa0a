/*
** docs/editor/convert_tabs.cpp
** Tab expansion by index: the first tab, at index i of the text as
** converted so far, becomes tabSize - i mod tabSize spaces.
*/
#include "docs/editor/convert_tabs.h"

juce::String convertTabs(const juce::String &text, int tabSize) {
    jassert(tabSize >= 1);
    if (tabSize < 1)
        tabSize = 1;
    juce::String out;
    out.preallocateBytes(size_t(text.getNumBytesAsUTF8()) + 16);
    int index = 0;
    for (auto p = text.getCharPointer(); !p.isEmpty();) {
        const juce::juce_wchar c = p.getAndAdvance();
        if (c == '\t') {
            const int spaces = tabSize - index % tabSize;
            out << juce::String::repeatedString(" ", spaces);
            index += spaces;
        } else {
            out += juce::String::charToString(c);
            ++index;
        }
    }
    return out;
}
