/*
** windows/menus/jmenu_tables.h
** The command model's private tables: commands by name and by id, items
** by id, menus by name, and the id counter. They live until the process
** ends; nothing in them is freed through them.
*/
#pragma once

#include "windows/menus/jmenu_record.h"

#include "qor/class.h"

#include <unordered_map>
#include <vector>

namespace qor {

// The code a menu record is filed under in its native menu: the letters
// "jmen", read as one big-endian word.
constexpr qlong kMenuReferenceCode = 0x6a6d656e;

struct MenuTables {
    std::unordered_map<symbol *, t_jcommand *> commands;
    std::unordered_map<qlong, t_jcommand *> id_commands;
    std::unordered_map<qlong, t_jmenuitem *> id_items;
    std::unordered_map<symbol *, t_jmenu *> menus;
    // Records replaced under their name: items may still show them.
    std::vector<object *> replaced;
    qlong next_id = 4352; // the first id handed out is one more
    bool noupdate = false;       // updates suspended
    qlong freed = 0;             // counts items freed, so walks know to look again
    object *popup_target = nullptr; // the owner of the window a menu pops up over
};

MenuTables &menu_tables();

/* A fresh item id; the toolkit's standard editing commands keep theirs. */
qlong menu_newid(t_jcommand *command);
/* The classes of the model's records, made by jmenu_init. */
qorclass *menu_itemclass();
qorclass *menu_class();
qorclass *menu_commandclass();
/* The one separator item every menu shows; never freed. */
t_jmenuitem *menu_separator();

} // namespace qor
