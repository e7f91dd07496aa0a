/*
** windows/wind/clue_window.cpp
** The clue window's record. Texts are copied in, since callers hand over
** texts that live only for the call (a jargon entry, a formatted hint).
*/
#include "windows/wind/clue_window.h"

#include <string>

namespace {

struct ClueRecord {
    std::string headline;
    std::string text;
    bool usertext = false;
    bool visible = false;
};

ClueRecord &clue() {
    static auto *record = new ClueRecord; // until exit
    return *record;
}

} // namespace

extern "C" {

void jclue_writetext(qlong isusertext, const char *headline, const char *text) {
    ClueRecord &c = clue();
    c.headline = headline ? headline : "";
    c.text = text ? text : "";
    if (isusertext >= 0)
        c.usertext = isusertext != 0;
}

// Empties what the window shows; whether it is shown stays as it is.
void jclue_clear() {
    ClueRecord &c = clue();
    c.headline.clear();
    c.text.clear();
}

void jclue_show() { clue().visible = true; }

void jclue_hide() { clue().visible = false; }

} // extern "C"

namespace qor {

ClueText jclue_current() {
    const ClueRecord &c = clue();
    return {c.headline.c_str(), c.text.c_str(), c.usertext, c.visible};
}

} // namespace qor
