/*
** windows/menubar/jm_bar.cpp
** The bar and the current model as the command model reaches them:
** placing menus, installing a bar on every document window, key presses,
** the refresh after a command, building toolkit menus from records, and
** the end of the menu layer.
*/
#include "windows/menubar/jm.h"

#include "windows/menubar/main_menu.h"
#include "windows/menubar/qor_menu_model.h"
#include "windows/menus/jmenu.h"

#include "qor/linklist.h"
#include "qor/post.h"
#include "qor/symbol.h"

extern "C" {
QorMenuModel *s_jm_current = nullptr;
int64_t s_jm_bogusid = 3000;
char s_jm_updating = 0;
}

namespace qor {

// The toolkit deletes what is left at its shut-down, latest made first:
// the desktop, which a model's key mappings leave as they go, is made
// before the model so that it goes after it.
QorMenuModel *jm_currentmodel() {
    if (!s_jm_current) {
        juce::Desktop::getInstance();
        s_jm_current = new QorMenuModel();
    }
    return s_jm_current;
}

} // namespace qor

namespace {

juce::String text_of(const t_jm *x) { return juce::String::fromUTF8(x->m_text ? x->m_text->name : ""); }

// Submenus may link back to a menu that holds them; a chain this deep is
// a cycle, shown no deeper.
constexpr int kMaxDepth = 16;

juce::PopupMenu build(t_jm *record, QorMenuModel *model, bool popup, int depth) {
    juce::PopupMenu menu;
    if (!record || !record->m_items || depth > kMaxDepth)
        return menu;
    for (qlong i = 0, n = linklist_getsize(record->m_items); i < n; i++) {
        auto *item = static_cast<t_jm *>(linklist_getindex(record->m_items, i));
        if (item->m_submenu) {
            menu.addSubMenu(text_of(item), build(item->m_submenu, model, popup, depth + 1),
                            item->m_enabled != 0, nullptr, item->m_checked != 0);
        } else if (item->m_separator) {
            menu.addSeparator();
        } else if (item->m_header) {
            menu.addSectionHeader(text_of(item));
        } else if (model && !popup && model->getKeyPress(item->m_cmdid) &&
                   model->isRegistered(item->m_cmdid)) {
            model->setItemBeingAdded(item);
            menu.addCommandItem(&model->getCommandManager(), static_cast<int>(item->m_cmdid),
                                text_of(item));
            model->setItemBeingAdded(nullptr);
        } else {
            const int64_t id = item->m_cmdid != 0 ? item->m_cmdid : s_jm_bogusid++;
            menu.addItem(static_cast<int>(id), text_of(item), item->m_enabled != 0,
                         item->m_checked != 0);
        }
    }
    return menu;
}

} // namespace

juce::PopupMenu jm_jucemenu(t_jm *record, QorMenuModel *model, bool popup) {
    return build(record, model, popup, 0);
}

extern "C" {

void jm_insertmenu(t_jm *menu, int64_t position) {
    if (position == -1 || !menu)
        return;
    QorMenuModel *model = qor::jm_currentmodel();
    // The bar's slots are few: one more menu than fits is refused, never
    // written past the last.
    if (!model->placeMenu(menu))
        error("menu bar: no room for the menu \"%s\" (the bar holds %d menus)",
              menu->m_text ? menu->m_text->name : "", QorMenuModel::maximumBarMenus);
}

void jm_removemenu(t_jm *menu) {
    if (s_jm_current && menu)
        s_jm_current->forgetMenu(menu);
}

void jm_setmainmacmenu(QorMenuModel *model) {
    if (!model)
        return;
    const juce::PopupMenu application = jm_jucemenu(model->getApplicationMenu(), model, false);
    qor::mainmenu_set(model, application);
}

void jm_setbar(QorMenuModel *model) {
    if (s_jm_current && s_jm_current != model && qor::mainmenu_get() == s_jm_current)
        qor::mainmenu_set(nullptr, {});
    if (model) {
        model->updateCommands();
        jm_setmainmacmenu(model);
    }
    if (s_jmenu_inprocess)
        post("inprocess!");
    s_jm_current = model;
}

QorMenuModel *jm_getbar() {
    if (QorMenuModel *installed = qor::mainmenu_get())
        return installed;
    return s_jm_current;
}

void jm_destroybar(QorMenuModel *model) {
    if (!model)
        return;
    qor::mainmenu_forget(model);
    delete model;
}

void jm_setshortcut(void *, int64_t id, int64_t kind, int64_t key, int64_t modifiers, int64_t fkey) {
    if (s_jm_current)
        s_jm_current->defineKeyPress(id, kind, key, modifiers, fkey);
}

void jm_update() {
    if (s_jm_current && !s_jm_updating)
        s_jm_current->getCommandManager().commandStatusChanged();
}

juce::ApplicationCommandManager *jm_getcommandmanager() {
    if (s_jm_updating || !s_jm_current)
        return nullptr;
    return &s_jm_current->getCommandManager();
}

void jm_shutdown() {
    jm_destroybar(s_jm_current);
    s_jm_current = nullptr;
}

} // extern "C"
