/*
** windows/menubar/qor_menu_bar_component.cpp
** A document window's menu bar: the shared bar model, and what follows a
** menu's dismissal.
*/
#include "windows/menubar/qor_menu_bar_component.h"

#include "windows/menubar/main_menu.h"
#include "windows/menubar/qor_menu_model.h"

QorMenuBarComponent::QorMenuBarComponent() : juce::MenuBarComponent(&qor::mainmenu_barmodel()) {}

QorMenuBarComponent::~QorMenuBarComponent() { setModel(nullptr); }

// The command may close this window: nothing of this component is used
// after the choice has been handed on.
void QorMenuBarComponent::handleCommandMessage(int commandId) {
    juce::WeakReference<QorMenuModel> model(qor::mainmenu_get());
    if (commandId != 0 && model)
        model->menuItemChosenAsynchronously(true);
    juce::MenuBarComponent::handleCommandMessage(commandId);
    if (auto *m = model.get()) {
        if (commandId != 0)
            m->menuItemChosenAsynchronously(false);
        if (auto *still = model.get())
            still->menuClosed();
    }
}
