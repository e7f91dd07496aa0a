/*
** windows/menus/jmenu_popup.h
** Menus popped up over a window: a menu of the command model, whose
** chosen item is carried out for the window, and a temporary menu of
** plain texts for any object, which answers the index of the text
** chosen. Model menus show as their native menu's context menu
** (windows/menubar/popup_menus.h chooses in tests); menus built on the
** spot show through a responder: the program's own pop-up menu in the
** first standard style when a display and its message loop are there,
** else nothing is chosen; tests install one to choose without a person.
*/
#pragma once

#include "windows/menus/jmenu_record.h"
#include "qor/types.h"

#include <memory>
#include <string>
#include <vector>

namespace juce {
class Image;
} // namespace juce

namespace qor {

/* An item as the responder sees it: a separator, a section header, a
   submenu of items, or an item chosen by its id, with an icon or none. */
struct PopupItem {
    std::string text;
    qlong id = 0; /* 0 for separators, headers and submenus */
    bool enabled = false;
    bool checked = false;
    bool separator = false;
    bool header = false;
    std::vector<PopupItem> submenu;
    std::shared_ptr<const juce::Image> icon;
};

struct PopupRequest {
    object *window;
    qlong x, y; /* on the screen */
    std::vector<PopupItem> items;
};

/* Answers the id of the item chosen, 0 for none. An id the menu does not
   show as an enabled item counts as none. */
using PopupResponder = qlong (*)(void *context, const PopupRequest &request);
struct PopupResponderSlot {
    PopupResponder responder;
    void *context;
};
/* Installs a responder and returns the one it replaces; null restores
   the UI library's pop-up menu. */
PopupResponderSlot popup_setresponder(PopupResponder responder, void *context);
/* Shows a menu of items no model menu holds (a window's own menus, built
   on the spot) through the responder: the id of the enabled item chosen,
   0 for none. */
qlong popup_items(const PopupRequest &request);

} // namespace qor

extern "C" {

/* Pops the menu up over the window at the screen point, its items
   updated for the window's owner and the first item of the named
   command (may be null) checked, and carries out the item chosen. */
void jmenu_popup(t_jmenu *menu, object *window, qlong x, qlong y, symbol *checked);
/* Pops up the texts over the window of the object (its "getwind"
   answer, else the document window showing it): "-" is a separator, a
   text beginning with "(" a disabled item of the rest. The index of the
   text chosen, or -1 when none was or the object has no window. */
qlong jmenu_proxy_popup(qlong count, symbol **texts, object *x, qlong sx, qlong sy);

} // extern "C"
