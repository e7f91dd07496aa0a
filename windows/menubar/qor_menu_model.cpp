/*
** windows/menubar/qor_menu_model.cpp
** The menu bar model: its bar and application menu, command ids and key
** presses, the toolkit's questions about commands, opening a bar menu
** after the application has updated it, and a chosen id carried to the
** command processing for the front window.
*/
#include "windows/menubar/qor_menu_model.h"

#include <algorithm>

#include "windows/menubar/jm.h"
#include "windows/menubar/main_menu.h"
#include "windows/menus/jmenu.h"
#include "windows/clue/clue_window.h"

#include "runtime/application/interface/interface.h"

#include "qor/eventcontext.h"
#include "qor/linklist.h"
#include "qor/message.h"
#include "qor/symbol.h"
#include "qor/utils.h"

#include <cctype>

namespace {

void *key_of(int64_t id) { return reinterpret_cast<void *>(static_cast<intptr_t>(id)); }

} // namespace

QorMenuModel::QorMenuModel() {
    commandManager_.setFirstCommandTarget(this);
    keyPresses_ = hashtab_new(0);
    if (keyPresses_)
        hashtab_flags(keyPresses_, HASHTAB_REFERENCE);
    setApplicationCommandManagerToWatch(&commandManager_);
}

QorMenuModel::~QorMenuModel() {
    // Deleted at the toolkit's shut-down too: nothing may keep it then.
    qor::mainmenu_forget(this);
    if (s_jm_current == this)
        s_jm_current = nullptr;
    setApplicationCommandManagerToWatch(nullptr);
    if (keyPresses_) {
        hashtab_funall(keyPresses_, keypressDelete, nullptr);
        hashtab_chuck(keyPresses_);
        keyPresses_ = nullptr;
    }
    commandManager_.setFirstCommandTarget(nullptr);
}

qlong QorMenuModel::keypressDelete(void *entry, void *) {
    delete static_cast<juce::KeyPress *>(static_cast<hashtab_entry *>(entry)->e_value);
    return 0;
}

void QorMenuModel::handleAsyncUpdate() {
    eventcontext_begin(EVENTCONTEXT_UI, EVENTCONTEXT_VARIANT_COMMAND_ASYNC, nullptr, nullptr);
    juce::MenuBarModel::handleAsyncUpdate();
    eventcontext_end();
}

juce::StringArray QorMenuModel::getMenuBarNames() {
    juce::StringArray names;
    for (int i = 0; i < barCount_; i++)
        names.add(juce::String::fromUTF8(barMenus_[i]->m_text->name));
    return names;
}

t_jm *QorMenuModel::getBarMenu(int index) const {
    return index >= 0 && index < barCount_ ? barMenus_[index] : nullptr;
}

// The application sets the states for the front window first; nothing it
// does meanwhile may refresh the bar that is being opened.
juce::PopupMenu QorMenuModel::getMenuForIndex(int topLevelMenuIndex, const juce::String &) {
    t_jm *menu = getBarMenu(topLevelMenuIndex);
    if (!menu)
        return {};
    const char updating = s_jm_updating;
    s_jm_updating = 1;
    qor::jm_updatemenu(menu);
    s_jm_updating = updating;
    juce::PopupMenu shown = jm_jucemenu(menu, this, false);
    shown.setCallback(qor::mainmenu_highlightcallback());
    return shown;
}

void QorMenuModel::menuItemSelected(int menuItemID, int) {
    interface_process(menuItemID, interface_gettopwindow());
}

void QorMenuModel::menuBarActivated(bool) {}

void QorMenuModel::menuItemHighlighted(int menuItemID) { jmenu_showcmdclue(menuItemID); }

void QorMenuModel::menuClosed() { jclue_clear(); }

void QorMenuModel::menuItemChosenAsynchronously(bool chosen) { jmenu_inhibitupdates(chosen ? 1 : 0); }

juce::ApplicationCommandTarget *QorMenuModel::getNextCommandTarget() { return nullptr; }

void QorMenuModel::getAllCommands(juce::Array<juce::CommandID> &commands) { commands = commandIDs_; }

void QorMenuModel::getCommandInfo(juce::CommandID commandID, juce::ApplicationCommandInfo &result) {
    result.shortName = "a command";
    result.description = "useful";
    result.categoryName = "action";
    result.flags = 0;
    if (const juce::KeyPress *key = getKeyPress(commandID))
        if (!result.defaultKeypresses.contains(*key))
            result.defaultKeypresses.add(*key);
    result.commandID = commandID;
    result.setActive(!itemBeingAdded_ || itemBeingAdded_->m_enabled);
    result.setTicked(itemBeingAdded_ && itemBeingAdded_->m_checked);
}

// A command item chosen in a menu reaches menuItemSelected through the
// bar; a key press is handed on the same way, later and for the window
// in front then.
bool QorMenuModel::perform(const InvocationInfo &info) {
    if (info.invocationMethod == InvocationInfo::fromKeyPress)
        postKeyCommand(info.commandID);
    return true;
}

void QorMenuModel::postMenuItemSelected(int menuItemID) {
    juce::WeakReference<QorMenuModel> model(this);
    juce::MessageManager::callAsync([model, menuItemID] {
        if (auto *m = model.get()) {
            m->menuItemChosenAsynchronously(true);
            m->menuItemSelected(menuItemID, 0);
            if (auto *still = model.get())
                still->menuItemChosenAsynchronously(false);
        }
    });
}

void QorMenuModel::postKeyCommand(int commandID) {
    juce::WeakReference<QorMenuModel> model(this);
    juce::MessageManager::callAsync([model, commandID] {
        if (auto *m = model.get())
            m->runKeyCommand(commandID);
    });
}

namespace {

// The item of the bar's menus with that command id, and the menu holding
// it; searched as the ids are collected.
t_jm *item_with_id(t_jm *menu, int64_t id, t_jm **holder, int depth = 0) {
    if (!menu || !menu->m_items || depth > 16)
        return nullptr;
    for (qlong i = 0, n = linklist_getsize(menu->m_items); i < n; i++) {
        auto *item = static_cast<t_jm *>(linklist_getindex(menu->m_items, i));
        if (item->m_cmdid == id) {
            *holder = menu;
            return item;
        }
        if (item->m_cmdid == 0 && item->m_submenu && item->m_submenu != menu)
            if (t_jm *found = item_with_id(item->m_submenu, id, holder, depth + 1))
                return found;
    }
    return nullptr;
}

} // namespace

void QorMenuModel::runKeyCommand(int commandID) {
    t_jm *holder = nullptr;
    t_jm *item = nullptr;
    for (int i = 0; i <= barCount_ && !item; i++)
        item = item_with_id(i < barCount_ ? barMenus_[i] : applicationMenu_, commandID, &holder);
    if (item) {
        const char updating = s_jm_updating;
        s_jm_updating = 1;
        qor::jm_updatemenu(holder);
        s_jm_updating = updating;
        // The update may have rebuilt the menu's items.
        item = item_with_id(holder, commandID, &holder);
        if (item && !item->m_enabled)
            return;
    }
    menuItemChosenAsynchronously(true);
    juce::WeakReference<QorMenuModel> model(this);
    menuItemSelected(commandID, 0);
    if (auto *still = model.get())
        still->menuItemChosenAsynchronously(false);
}

bool QorMenuModel::placeMenu(t_jm *menu) {
    if (std::find(barMenus_, barMenus_ + barCount_, menu) != barMenus_ + barCount_)
        return true;
    if (menu->m_text == gensym("<apple>")) {
        applicationMenu_ = menu;
    } else {
        if (barCount_ >= maximumBarMenus)
            return false;
        barMenus_[barCount_++] = menu;
    }
    collectCommandIDs();
    return true;
}

void QorMenuModel::forgetMenu(t_jm *menu) {
    if (applicationMenu_ == menu)
        applicationMenu_ = nullptr;
    t_jm **end = std::remove(barMenus_, barMenus_ + barCount_, menu);
    if (end != barMenus_ + barCount_) {
        barCount_ = static_cast<int>(end - barMenus_);
        barMenus_[barCount_] = nullptr;
        menuItemsChanged();
    }
    collectCommandIDs();
}

namespace {

// The command ids of the menu's items in order, each once; the submenus
// of items without an id are searched too.
void add_items_with_commands(t_jm *menu, juce::Array<int> &ids, int depth = 0) {
    if (!menu || !menu->m_items || depth > 16)
        return;
    for (qlong i = 0, n = linklist_getsize(menu->m_items); i < n; i++) {
        auto *item = static_cast<t_jm *>(linklist_getindex(menu->m_items, i));
        if (item->m_cmdid != 0)
            ids.addIfNotAlreadyThere(static_cast<int>(item->m_cmdid));
        else if (item->m_submenu && item->m_submenu != menu)
            add_items_with_commands(item->m_submenu, ids, depth + 1);
    }
}

} // namespace

void QorMenuModel::collectCommandIDs() {
    juce::Array<int> ids;
    for (int i = 0; i < barCount_; i++)
        add_items_with_commands(barMenus_[i], ids);
    add_items_with_commands(applicationMenu_, ids);
    commandIDs_.swapWith(ids);
}

void QorMenuModel::updateCommands() {
    collectCommandIDs();
    if (commandIDs_ == registeredIDs_ && !keysChanged_)
        return;
    registeredIDs_ = commandIDs_;
    keysChanged_ = false;
    juce::KeyPressMappingSet *mappings = commandManager_.getKeyMappings();
    // The toolkit takes a removed command's key presses from every
    // command, so the commands gone from the bar go first and the keys of
    // the others are set after.
    for (int i = commandManager_.getNumCommands(); --i >= 0;)
        if (const juce::ApplicationCommandInfo *info = commandManager_.getCommandForIndex(i))
            if (!commandIDs_.contains(info->commandID))
                commandManager_.removeCommand(info->commandID);
    for (const int id : commandIDs_) {
        if (!commandManager_.getCommandForID(id)) {
            juce::ApplicationCommandInfo info(id);
            getCommandInfo(id, info);
            commandManager_.registerCommand(info);
        }
        const juce::KeyPress *press = getKeyPress(id);
        const juce::Array<juce::KeyPress> assigned = mappings->getKeyPressesAssignedToCommand(id);
        if (press ? assigned.size() == 1 && assigned.getFirst() == *press : assigned.isEmpty())
            continue;
        mappings->clearAllKeyPresses(id);
        if (press)
            mappings->addKeyPress(id, *press);
    }
}

bool QorMenuModel::KeyPresses::keyPressed(const juce::KeyPress &key, juce::Component *origin) {
    model_.updateCommands();
    return model_.commandManager_.getKeyMappings()->keyPressed(key, origin);
}

bool QorMenuModel::KeyPresses::keyStateChanged(bool isKeyDown, juce::Component *origin) {
    return model_.commandManager_.getKeyMappings()->keyStateChanged(isKeyDown, origin);
}

// Kind 1 is a command-key shortcut, kind 2 a function key; modifier bits
// 1 shift, 2 option (alt), 4 control.
void QorMenuModel::defineKeyPress(int64_t commandID, int64_t kind, int64_t key, int64_t modifiers,
                                  int64_t functionKey) {
    if (!keyPresses_)
        return;
    if (key >= 0 && key < 256 && std::isalpha(static_cast<int>(key)))
        key = static_cast<unsigned char>(char_tolower(static_cast<char>(key)));
    if (getKeyPress(commandID))
        return;
    if (kind == 2)
        key = juce::KeyPress::F1Key + functionKey - 1;
    // The interface file's "del" comes as the Mac delete key's code, 9: on
    // this keyboard that is Tab, and the key meant is Delete, alone.
    if (kind == 1 && key == 9) {
        key = juce::KeyPress::deleteKey;
        kind = 0;
    }
    int flags = 0;
    if (modifiers & 1)
        flags |= juce::ModifierKeys::shiftModifier;
    if (modifiers & 4)
        flags |= juce::ModifierKeys::ctrlModifier;
    if (modifiers & 2)
        flags |= juce::ModifierKeys::altModifier;
    if (kind == 1)
        flags |= juce::ModifierKeys::commandModifier;
    // No text character: the server gives a letter typed with Control as
    // a control character, and a press that named one would never match.
    auto *press = new juce::KeyPress(static_cast<int>(key), juce::ModifierKeys(flags), 0);
    if (hashtab_store(keyPresses_, key_of(commandID), press) != QERR_NONE)
        delete press;
    else
        keysChanged_ = true;
}

bool QorMenuModel::isRegistered(int64_t commandID) {
    const auto id = static_cast<juce::CommandID>(commandID);
    if (commandManager_.getCommandForID(id))
        return true;
    updateCommands();
    return commandManager_.getCommandForID(id) != nullptr;
}

const juce::KeyPress *QorMenuModel::getKeyPress(int64_t commandID) const {
    void *value = nullptr;
    if (!keyPresses_ || hashtab_lookup(keyPresses_, key_of(commandID), &value) != QERR_NONE)
        return nullptr;
    return static_cast<const juce::KeyPress *>(value);
}
