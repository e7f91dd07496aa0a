/*
** windows/menubar/main_menu.cpp
** The installed menu bar and what reaches every document window when it
** changes: the bar at the window's top and the key mappings on it.
*/
#include "windows/menubar/main_menu.h"

#include "windows/menubar/application_menu_bar_model.h"
#include "windows/menubar/jm.h"
#include "windows/menubar/qor_menu_bar_component.h"
#include "windows/menubar/qor_menu_model.h"
#include "windows/wind/qor_top_level_window.h"

namespace {

// Keeps track of the installed menu bar model and brings the document windows into line when it
// changes. mainmenu_set takes the old model's key listener off the windows, hands the new model to
// the shared ApplicationMenuBarModel and has each window update its bar. mainmenu_attach fits a
// single window with the key listener and a bar component. s_installed is not owned here, so a
// model must pass through mainmenu_forget before it is deleted.
QorMenuModel *s_installed = nullptr;

ApplicationMenuBarModel &bar_model() { return ApplicationMenuBarModel::getInstance(); }

struct HighlightForwarder : juce::PopupMenu::Callback {
    void mouseOverMenuItem(const juce::String &, int itemID, bool, bool, bool separator,
                           juce::Component *) override {
        // The model is looked up at each call, so the forwarder follows a change of bar; with none
        // installed the current model is told.
        QorMenuModel *model = s_installed ? s_installed : s_jm_current;
        if (model && !separator)
            model->menuItemHighlighted(itemID);
    }
};

// Counting down keeps the remaining indexes valid should fn take its window off the desktop.
template <typename Fn> void each_document_window(Fn fn) {
    auto &desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto *window = dynamic_cast<QorTopLevelWindow *>(desktop.getComponent(i)))
            fn(*window);
}

} // namespace

namespace qor {

void mainmenu_set(QorMenuModel *model, const juce::PopupMenu &applicationMenu) {
    if (s_installed && s_installed != model) {
        // This has to happen before s_installed changes, while the old model's listener can still
        // be reached.
        juce::KeyListener *keys = &s_installed->getKeyListener();
        each_document_window([keys](QorTopLevelWindow &w) { w.removeKeyListener(keys); });
    }
    s_installed = model;
    // Taking a bar off makes nothing, even at the toolkit's shut-down.
    if (model)
        bar_model().setModel(model, applicationMenu);
    else if (auto *bars = ApplicationMenuBarModel::getInstanceWithoutCreating())
        bars->setModel(nullptr, {});
    each_document_window([](QorTopLevelWindow &w) { w.updateMenuBar(); });
}

QorMenuModel *mainmenu_get() { return s_installed; }

// Any model other than the installed one leaves the bar as it is.
void mainmenu_forget(QorMenuModel *model) {
    if (model && model == s_installed)
        mainmenu_set(nullptr, {});
}

juce::MenuBarModel &mainmenu_barmodel() { return bar_model(); }

// One object without state serves all menus; it lives until the program ends and callers must not
// delete it.
juce::PopupMenu::Callback *mainmenu_highlightcallback() {
    static HighlightForwarder forwarder;
    return &forwarder;
}

void mainmenu_attach(juce::DocumentWindow &window, bool wantsBar) {
    if (s_installed) {
        juce::KeyListener *keys = &s_installed->getKeyListener();
        // Taken off first, so attaching a window repeatedly leaves one registration. Windows that
        // want no bar still get the key listener.
        window.removeKeyListener(keys);
        window.addKeyListener(keys);
    }
    const bool show = wantsBar && s_installed;
    juce::Component *bar = window.getMenuBarComponent();
    // The window owns its bar component: it takes over the new one here and deletes it when null
    // is set.
    if (show && !bar)
        window.setMenuBarComponent(new QorMenuBarComponent);
    else if (!show && bar)
        window.setMenuBarComponent(nullptr);
}

} // namespace qor
