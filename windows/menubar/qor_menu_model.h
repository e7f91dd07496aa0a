/*
** windows/menubar/qor_menu_model.h
** The menu bar model: one is current at a time. It holds the menus of
** the bar, the application menu ("<apple>"), the key press of each
** command id and a command manager whose only target is the model; it
** builds toolkit menus from the native menu records whenever the toolkit
** asks, and hands every chosen id to the application's command
** processing for the front window. Its key listener, which every document
** window carries while the model is installed, runs the command of a key
** press as a choice of its item. Main thread only.
**
** menuItemHighlighted, menuClosed and menuItemChosenAsynchronously are
** ours: the bar component (QorMenuBarComponent) and the pop-up callback
** call them, since the toolkit's model offers them only on other
** platforms. Command ids are 32-bit, as the toolkit's command ids are.
*/
#pragma once

#include "windows/menubar/jm_record.h"

#include "qor/hashtab.h"

#include <juce_gui_basics/juce_gui_basics.h>

class QorMenuModel : public juce::MenuBarModel,
                     public juce::ApplicationCommandTarget,
                     public juce::DeletedAtShutdown {
public:
    // Most menus the bar holds.
    static constexpr int maximumBarMenus = 100;

    QorMenuModel();
    ~QorMenuModel() override;

    void handleAsyncUpdate() override;
    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex(int topLevelMenuIndex, const juce::String &menuName) override;
    void menuItemSelected(int menuItemID, int topLevelMenuIndex) override;
    void menuBarActivated(bool isActive) override;
    virtual void menuItemHighlighted(int menuItemID);
    virtual void menuClosed();
    virtual void menuItemChosenAsynchronously(bool chosen);
    // Switched around the file dialogs on platforms with a system menu;
    // this platform has none.
    static void setMacSystemMenuMode(bool) {}

    juce::ApplicationCommandTarget *getNextCommandTarget() override;
    void getAllCommands(juce::Array<juce::CommandID> &commands) override;
    void getCommandInfo(juce::CommandID commandID, juce::ApplicationCommandInfo &result) override;
    bool perform(const InvocationInfo &info) override;

    // Places a menu in the bar, or as the application menu when it is
    // titled "<apple>"; false when the bar is full (nothing changes then).
    // A menu placed already stays where it is.
    bool placeMenu(t_jm *menu);
    // A menu being freed leaves the bar and the application menu.
    void forgetMenu(t_jm *menu);
    // The first definition of a command's key press wins.
    void defineKeyPress(int64_t commandID, int64_t kind, int64_t key, int64_t modifiers,
                        int64_t functionKey);
    const juce::KeyPress *getKeyPress(int64_t commandID) const;
    // Brings the command manager to the bar as it is now: the commands of
    // the bar's items are registered, each with its key press, and those
    // no item of the bar shows any more are gone with their keys. Menus
    // placed, freed or read again, and keys defined after the bar was
    // installed, so reach the menus and the keys at once.
    void updateCommands();
    // Whether the command manager knows the command (brought up to date
    // first when it does not): the toolkit shows no command item of an
    // unknown command.
    bool isRegistered(int64_t commandID);
    // What windows listen to for the bar's key presses.
    juce::KeyListener &getKeyListener() { return keyListener_; }

    juce::ApplicationCommandManager &getCommandManager() { return commandManager_; }
    t_jm *getApplicationMenu() const { return applicationMenu_; }
    int getNumBarMenus() const { return barCount_; }
    t_jm *getBarMenu(int index) const;
    const juce::Array<int> &getCommandIDs() const { return commandIDs_; }
    // The item whose state getCommandInfo reports while it is added.
    void setItemBeingAdded(t_jm *item) { itemBeingAdded_ = item; }
    // Posts the chosen id to the command processing, as a bar choice is.
    void postMenuItemSelected(int menuItemID);
    // Posts a key press's command: when it runs, the menu that shows the
    // command is first brought up to date for the front window, as
    // opening it would, and a command its menu shows disabled does
    // nothing.
    void postKeyCommand(int commandID);

private:
    class KeyPresses : public juce::KeyListener {
    public:
        explicit KeyPresses(QorMenuModel &model) : model_(model) {}
        bool keyPressed(const juce::KeyPress &key, juce::Component *origin) override;
        bool keyStateChanged(bool isKeyDown, juce::Component *origin) override;

    private:
        QorMenuModel &model_;
    };

    static qlong keypressDelete(void *entry, void *data);
    void collectCommandIDs();
    void runKeyCommand(int commandID);

    juce::Array<int> commandIDs_;
    // The ids the command manager holds, as last brought up to date.
    juce::Array<int> registeredIDs_;
    bool keysChanged_ = false;
    KeyPresses keyListener_{*this};
    t_jm *barMenus_[maximumBarMenus] = {};
    int barCount_ = 0;
    t_jm *applicationMenu_ = nullptr;
    t_jm *itemBeingAdded_ = nullptr;
    hashtab *keyPresses_ = nullptr;
    juce::ApplicationCommandManager commandManager_;

    JUCE_DECLARE_WEAK_REFERENCEABLE(QorMenuModel)
    JUCE_DECLARE_NON_COPYABLE(QorMenuModel)
};
