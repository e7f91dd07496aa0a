/*
** windows/menus/jmenu_update.cpp
** The update pass of one menu before it shows: each command item asks
** its command's receiver whether it is enabled and gets its command's
** label back when its text was changed; a submenu item follows the
** receiver's answer for its command or its enabler, or updates the
** submenu's own items.
*/
#include "windows/menus/jmenu.h"
#include "windows/menus/jmenu_tables.h"

#include "qor/linklist.h"
#include "qor/message.h"
#include "qor/symbol.h"

namespace {

// Submenus may name each other; a chain this deep is a cycle.
constexpr int kMaxDepth = 16;

// The receivers answer for the command record, as the application's
// "updatecommand" reads it; -1 means they do not know.
qlong answer(object *receiver, t_jcommand *command) {
    if (!receiver || !command || !zgetfn(receiver, gensym("updatecommand")))
        return -1;
    const auto result =
        reinterpret_cast<qlong>(object_method(receiver, gensym("updatecommand"), command));
    return result == -1 ? -1 : result != 0;
}

void set_enabled(t_jmenuitem *item, qlong enabled) {
    if (enabled != -1)
        qor::jmenuitem_setenabled(item, enabled);
}

void update_items(t_jmenu *menu, object *target, int depth);

void update_command_item(t_jmenuitem *item, object *target) {
    if (!item->i_command || (item->i_parent && (item->i_parent->m_flags & JMENU_ENUMERATED)))
        return;
    if (item->i_textchanged)
        qor::jmenuitem_settext(item, item->i_command->c_label, false);
    set_enabled(item, jcommand_getenable(item->i_command, target));
}

void update_submenu_item(t_jmenuitem *item, object *target, int depth) {
    symbol *owner = gensym("owner");
    if (item->i_command && item->i_command->c_target == owner && target) {
        set_enabled(item, answer(target, item->i_command));
        return;
    }
    t_jmenu *submenu = item->i_submenu;
    if (!submenu)
        return;
    if (!submenu->m_enabler->name[0]) {
        update_items(submenu, target, depth + 1);
        return;
    }
    auto *enabler = reinterpret_cast<t_jcommand *>(jcommand_lookup(submenu->m_enabler));
    if (enabler && enabler->c_target == owner && target)
        set_enabled(item, answer(target, enabler));
}

void update_items(t_jmenu *menu, object *target, int depth) {
    if (!menu || !menu->m_items || depth > kMaxDepth || qor::menu_tables().noupdate)
        return;
    for (qlong i = 0, n = linklist_getsize(menu->m_items); i < n; ++i) {
        auto *item = static_cast<t_jmenuitem *>(linklist_getindex(menu->m_items, i));
        if (item->i_kind == JMENUITEM_COMMAND)
            update_command_item(item, target);
        else if (item->i_kind == JMENUITEM_SUBMENU)
            update_submenu_item(item, target, depth);
    }
}

} // namespace

extern "C" {

qlong jcommand_getenable(t_jcommand *command, object *owner) {
    if (!command)
        return -1;
    object *receiver = command->c_target == gensym("owner") ? owner : command->c_target->thing;
    return answer(receiver, command);
}

void jmenu_update(t_jmenu *menu, object *target) {
    // While a menu pops up over a window, that window's owner answers.
    object *popup = qor::menu_tables().popup_target;
    update_items(menu, popup ? popup : target, 0);
}

} // extern "C"
