/*
** objects/menubar/menubar_item.cpp
** "mbitem": one item of a custom menu bar, made from its text in script
** form (a leading "(" disables it, a trailing "/" and character give its
** shortcut), and the reverse; clearing every item and own menu of a bar.
*/
#include "objects/menubar/menubar_record.h"

#include "windows/menus/jmenu.h"

#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/class.h"
#include "qor/sysmem.h"

#include <cctype>
#include <cstring>

namespace qor::menubar {

namespace {

// Turns script text into "mbitem" objects and back again. item_new gathers the text atoms into one
// string, has item_parse split it into label, shortcut and enabled state, and appends the item to
// its menu's list. item_scripttext puts the marks back where item_parse looks for them, and
// menus_clear frees the listed items.
qorclass *item_class() {
    static qorclass *c = class_new("mbitem", nullptr, nullptr, sizeof(MbItem), nullptr, 0);
    return c;
}

std::string text_of(qlong argc, atom *argv) {
    char *text = nullptr;
    qlong size = 0;
    std::string s;
    if (argc > 0 && atom_gettext(argc, argv, &size, &text, 0) == QERR_NONE && text)
        s = text;
    if (text)
        sysmem_freeptr(text);
    return s;
}

} // namespace

// The bracket goes before the length is taken, so "(Save/S" becomes "Save/S", six characters, and
// gives the label "Save", shortcut S, disabled. "/S" alone has only two characters and stays a
// label; null text gives an empty label.
void item_parse(const char *text, symbol **label, char *shortcut, char *enabled) {
    std::string s = text ? text : "";
    *enabled = 1;
    *shortcut = 0;
    if (!s.empty() && s[0] == '(') {
        *enabled = 0;
        s.erase(0, 1);
    }
    const size_t n = s.size();
    if (n >= 3 && s[n - 2] == '/' && std::isprint(static_cast<unsigned char>(s[n - 1]))) {
        *shortcut = s[n - 1];
        s.erase(n - 2);
    }
    *label = gensym(s.c_str());
}

std::string item_scripttext(const MbItem *item) {
    std::string s = item->enabled ? "" : "(";
    s += item->text->name;
    if (item->shortcut) {
        s += '/';
        s += item->shortcut;
    }
    return s;
}

MbItem *item_new(MenuBar *x, qlong menu, qlong number, qlong argc, atom *argv, bool temporary) {
    qorclass *c = item_class();
    auto *item = c ? static_cast<MbItem *>(object_alloc(c)) : nullptr;
    if (!item)
        return nullptr;
    // Callers count menus from 1, but the item keeps the array index: menu 5 is stored as 4, which
    // show_appended uses directly.
    item->menu = menu - 1;
    item->number = number;
    const std::string text = text_of(argc, argv);
    item_parse(text.c_str(), &item->text, &item->shortcut, &item->enabled);
    item->temporary = temporary ? 1 : 0;
    item->pending = item->temporary;
    x->menus[menu - 1].items->push_back(item);
    return item;
}

void item_free(MbItem *item) {
    if (item->command)
        jcommand_free(item->command);
    object_free(&item->ob);
}

void menus_clear(MenuBar *x) {
    for (qlong i = 0; i < kMaxMenus; ++i) {
        MenuRecord &m = x->menus[i];
        for (MbItem *item : *m.items)
            item_free(item);
        m.items->clear();
        // Here i is an index, so i = 4 is menu 5, the first own menu. The fixed menus below it
        // lose only their items.
        if (i + 1 >= kFirstOwnMenu) {
            if (m.menu)
                object_free(&m.menu->m_ob);
            m.menu = nullptr;
            m.inuse = 0;
            m.title = nullptr;
        }
    }
}

} // namespace qor::menubar
