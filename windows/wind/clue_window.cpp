/*
** windows/wind/clue_window.cpp
** The clue window's record. Texts are copied in, since callers hand over
** texts that live only for the call (a jargon entry, a formatted hint).
*/
#include "windows/wind/clue_window.h"

#include <map>
#include <string>
#include <utility>

namespace {

struct ClueRecord {
    std::string headline;
    std::string text;
    bool usertext = false;
    bool visible = false;
    std::string section;
    std::string entry;
};

ClueRecord &clue() {
    static auto *record = new ClueRecord; // until exit
    return *record;
}

struct ClueEntry {
    std::string text;
    std::string headline;
};

// Keyed by class, then item.
using ClueTable = std::map<std::pair<std::string, std::string>, ClueEntry>;

ClueTable &table() {
    static auto *entries = new ClueTable; // until exit
    return *entries;
}

} // namespace

extern "C" {

void jclue_writetext(qlong isusertext, const char *headline, const char *text) {
    ClueRecord &c = clue();
    c.headline = headline ? headline : "";
    c.text = text ? text : "";
    if (isusertext >= 0)
        c.usertext = isusertext != 0;
    c.section.clear();
    c.entry.clear();
}

void jclue_writemessage(const char *section, const char *entry) {
    const char *text = nullptr, *headline = nullptr;
    // Copied before the write: it replaces the record the texts may be.
    const std::string s = section ? section : "", e = entry ? entry : "";
    if (jclue_getmessage(section, entry, &text, &headline) == QERR_NONE)
        jclue_writetext(0, headline, text);
    else
        jclue_clear();
    ClueRecord &c = clue();
    c.section = s;
    c.entry = e;
}

// Empties what the window shows; whether it is shown stays as it is.
void jclue_clear() {
    ClueRecord &c = clue();
    c.headline.clear();
    c.text.clear();
    c.section.clear();
    c.entry.clear();
}

void jclue_show() { clue().visible = true; }

void jclue_hide() { clue().visible = false; }

qerr jclue_getmessage(const char *classname, const char *item, const char **text,
                      const char **headline) {
    if (text)
        *text = nullptr;
    if (headline)
        *headline = nullptr;
    if (!classname || !item)
        return QERR_GENERIC;
    auto found = table().find({classname, item});
    if (found == table().end())
        return QERR_GENERIC;
    if (text)
        *text = found->second.text.c_str();
    if (headline)
        *headline = found->second.headline.c_str();
    return QERR_NONE;
}

} // extern "C"

namespace qor {

ClueText jclue_current() {
    const ClueRecord &c = clue();
    return {c.headline.c_str(), c.text.c_str(), c.usertext, c.visible, c.section.c_str(),
            c.entry.c_str()};
}

void jclue_setmessage(const char *classname, const char *item, const char *text,
                      const char *headline) {
    if (!classname || !item)
        return;
    if (!headline || !*headline)
        table().erase({classname, item});
    else
        table()[{classname, item}] = {text ? text : "", headline};
}

} // namespace qor
