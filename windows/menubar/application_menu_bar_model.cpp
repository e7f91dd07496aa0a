/*
** windows/menubar/application_menu_bar_model.cpp
** The bar every document window shows: the application menu under the
** application's name, then the installed model's menus.
*/
#include "windows/menubar/application_menu_bar_model.h"

namespace {

// Joins the application menu and the menus of the installed QorMenuModel into the one model that
// the windows' bars show. While the application menu shows it takes index 0 and moves the model's
// menus up by one, so calls that carry an index take one off before they pass it on. The installed
// model is held by a weak reference, and once it is gone the bar has no names and no menus.
// Changes and invoked commands come in as listener calls and go on to this object's own listeners,
// the bars.
ApplicationMenuBarModel *s_instance = nullptr;

} // namespace

ApplicationMenuBarModel &ApplicationMenuBarModel::getInstance() {
    if (!s_instance)
        s_instance = new ApplicationMenuBarModel;
    return *s_instance;
}

ApplicationMenuBarModel *ApplicationMenuBarModel::getInstanceWithoutCreating() { return s_instance; }

ApplicationMenuBarModel::~ApplicationMenuBarModel() {
    auto &desktop = juce::Desktop::getInstance();
    // Bars hold a plain pointer to their model, so each one still showing this object is cleared
    // before it goes.
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto *window = dynamic_cast<juce::DocumentWindow *>(desktop.getComponent(i)))
            if (auto *bar = dynamic_cast<juce::MenuBarComponent *>(window->getMenuBarComponent()))
                if (bar->getModel() == this)
                    bar->setModel(nullptr);
    if (auto *model = model_.get())
        model->removeListener(this);
    // From here getInstanceWithoutCreating answers null, so that late callers do not reach a
    // deleted object.
    if (s_instance == this)
        s_instance = nullptr;
}

// The old model is left before the new one is joined, so setting the same model again keeps a
// single registration and just replaces the application menu.
void ApplicationMenuBarModel::setModel(QorMenuModel *model, const juce::PopupMenu &applicationMenu) {
    if (auto *old = model_.get())
        old->removeListener(this);
    model_ = model;
    applicationMenu_ = applicationMenu;
    if (model)
        model->addListener(this);
    // Called directly, this tells the listeners at once instead of waiting for the message loop,
    // as menuItemsChanged would.
    juce::MenuBarModel::handleAsyncUpdate();
}

// The order of the names must match the index arithmetic in getMenuForIndex and menuItemSelected.
juce::StringArray ApplicationMenuBarModel::getMenuBarNames() {
    juce::StringArray names;
    QorMenuModel *model = model_.get();
    if (!model)
        return names;
    if (showsApplicationMenu()) {
        const juce::String name = juce::JUCEApplicationBase::getInstance()
                                      ? juce::JUCEApplicationBase::getInstance()->getApplicationName()
                                      : juce::String();
        names.add(name.isNotEmpty() ? name : juce::String("Qor"));
    }
    names.addArray(model->getMenuBarNames());
    return names;
}

// With the application menu showing, index 0 is that menu and index 2 asks the model for its menu
// 1; without it, index 2 stays 2.
juce::PopupMenu ApplicationMenuBarModel::getMenuForIndex(int index, const juce::String &name) {
    QorMenuModel *model = model_.get();
    if (!model)
        return {};
    if (showsApplicationMenu()) {
        if (index == 0)
            return applicationMenu_;
        --index;
    }
    return model->getMenuForIndex(index, name);
}

void ApplicationMenuBarModel::menuItemSelected(int menuItemID, int index) {
    QorMenuModel *model = model_.get();
    if (!model)
        return;
    // A choice from the application menu arrives with index 0 and reaches the model as -1.
    if (showsApplicationMenu())
        --index;
    model->menuItemSelected(menuItemID, index);
}

void ApplicationMenuBarModel::menuBarActivated(bool isActive) {
    if (auto *model = model_.get())
        model->menuBarActivated(isActive);
}

// Within the model's own update, which runs in its event context.
void ApplicationMenuBarModel::menuBarItemsChanged(juce::MenuBarModel *) {
    juce::MenuBarModel::handleAsyncUpdate();
}

void ApplicationMenuBarModel::menuCommandInvoked(
    juce::MenuBarModel *, const juce::ApplicationCommandTarget::InvocationInfo &info) {
    // The base class repeats the call to its own listeners with this object as the sender, the
    // model the bars know.
    applicationCommandInvoked(info);
}
