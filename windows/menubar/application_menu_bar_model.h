/*
** windows/menubar/application_menu_bar_model.h
** What every document window's menu bar shows: the application menu
** first, titled with the application's name, then the menus of the
** installed menu bar model. It follows that model's changes and hands
** every choice back to it with the model's own menu index (-1 for the
** application menu).
*/
#pragma once

#include "windows/menubar/qor_menu_model.h"

#include <juce_gui_basics/juce_gui_basics.h>

class ApplicationMenuBarModel : public juce::MenuBarModel,
                                private juce::MenuBarModel::Listener,
                                private juce::DeletedAtShutdown {
public:
    // The one the bars show, made when first asked for; it goes with the
    // toolkit, and the bars still showing it then show nothing.
    static ApplicationMenuBarModel &getInstance();
    static ApplicationMenuBarModel *getInstanceWithoutCreating();
    ~ApplicationMenuBarModel() override;

    // The model shown (null: none) and its application menu's items, which
    // show only when there are any.
    void setModel(QorMenuModel *model, const juce::PopupMenu &applicationMenu);
    QorMenuModel *getModel() const { return model_.get(); }
    bool showsApplicationMenu() const { return model_ != nullptr && applicationMenu_.getNumItems() > 0; }

    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex(int topLevelMenuIndex, const juce::String &menuName) override;
    void menuItemSelected(int menuItemID, int topLevelMenuIndex) override;
    void menuBarActivated(bool isActive) override;

private:
    ApplicationMenuBarModel() = default;
    void menuBarItemsChanged(juce::MenuBarModel *) override;
    void menuCommandInvoked(juce::MenuBarModel *,
                            const juce::ApplicationCommandTarget::InvocationInfo &info) override;

    juce::WeakReference<QorMenuModel> model_;
    juce::PopupMenu applicationMenu_;
};
