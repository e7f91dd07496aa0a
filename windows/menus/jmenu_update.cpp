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

#include <vector>

namespace {

// Submenus may name each other; a chain this deep is a cycle.
constexpr int kMaxDepth = 16;

// The receivers answer for the command record, as the application's
// "updatecommand" reads it; -1 means they do not know.
// Within one update pass the receivers' methods are looked up once each:
// most items of a menu share one receiver.
struct MethodCache {
    bool on = false;
    object *receiver = nullptr;
    method fn = nullptr;
} s_cache;

method updatecommand_of(object *receiver) {
    static symbol *const updatecommand = gensym("updatecommand");
    if (!s_cache.on)
        return zgetfn(receiver, updatecommand);
    if (receiver != s_cache.receiver) {
        s_cache.receiver = receiver;
        s_cache.fn = zgetfn(receiver, updatecommand);
    }
    return s_cache.fn;
}

qlong answer(object *receiver, t_jcommand *command) {
    method fn = receiver && command ? updatecommand_of(receiver) : nullptr;
    if (!fn)
        return -1;
    // A receiver that answers for its owner's windows marks the scratch
    // word "handled"; nothing reads it here.
    qlong scratch = 0;
    const auto result = reinterpret_cast<qlong>(fn(receiver, command, &scratch));
    return result == -1 ? -1 : result != 0;
}

void set_enabled(t_jmenuitem *item, qlong enabled) {
    if (enabled != -1 && enabled != item->i_enabled)
        qor::jmenuitem_setenabled(item, enabled);
}

void update_items(t_jmenu *menu, object *target, int depth);

std::vector<t_jmenuitem *> snapshot(t_jmenu *menu) {
    std::vector<t_jmenuitem *> items;
    items.reserve(static_cast<size_t>(linklist_getsize(menu->m_items)));
    linklist_funall(menu->m_items,
                    [](void *item, void *out) {
                        static_cast<std::vector<t_jmenuitem *> *>(out)->push_back(
                            static_cast<t_jmenuitem *>(item));
                        return qlong(0);
                    },
                    &items);
    return items;
}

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
    // One walk takes the items; a receiver that frees items while it
    // answers (listing a menu again) makes the rest be taken anew, from
    // the same place, as a walk by index would.
    auto &tables = qor::menu_tables();
    std::vector<t_jmenuitem *> items = snapshot(menu);
    qlong freed = tables.freed;
    for (size_t i = 0; i < items.size(); ++i) {
        if (tables.freed != freed) {
            items = snapshot(menu);
            freed = tables.freed;
            if (i >= items.size())
                break;
        }
        t_jmenuitem *item = items[i];
        if (item->i_kind == JMENUITEM_COMMAND)
            update_command_item(item, target);
        else if (item->i_kind == JMENUITEM_SUBMENU)
            update_submenu_item(item, target, depth);
    }
}

} // namespace

extern "C" {

qlong jcommand_getenable(t_jcommand *command, object *owner) {
    static symbol *const owner_target = gensym("owner");
    if (!command)
        return -1;
    object *receiver = command->c_target == owner_target ? owner : command->c_target->thing;
    return answer(receiver, command);
}

void jmenu_update(t_jmenu *menu, object *target) {
    // While a menu pops up over a window, that window's owner answers.
    object *popup = qor::menu_tables().popup_target;
    const MethodCache outer = s_cache;
    s_cache = {true, nullptr, nullptr};
    update_items(menu, popup ? popup : target, 0);
    s_cache = outer;
}

} // extern "C"
