/*
** windows/menubar/main_menu.h
** The installed menu bar: the model every document window's bar shows
** (this platform's main menu, which has no menu of its own at the top of
** the screen) and its application menu. Installing one reaches every open
** document window: its bar, and the key mappings that listen on it.
*/
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class QorMenuModel;

namespace qor {

/* Installs the model (null: none) with the application menu's items. */
void mainmenu_set(QorMenuModel *model, const juce::PopupMenu &applicationMenu);
/* The installed model, or null. */
QorMenuModel *mainmenu_get();
/* Uninstalls the model when it is the installed one (it is going). */
void mainmenu_forget(QorMenuModel *model);
/* The model the bars show. */
juce::MenuBarModel &mainmenu_barmodel();
/* Tells the installed (else the current) model which item is highlighted
   in a bar menu. */
juce::PopupMenu::Callback *mainmenu_highlightcallback();
/* Brings the window's bar and key mappings to the installed model, the
   bar shown only when the window wants one. */
void mainmenu_attach(juce::DocumentWindow &window, bool wantsBar);

} // namespace qor
