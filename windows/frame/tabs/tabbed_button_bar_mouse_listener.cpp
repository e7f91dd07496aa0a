/*
** windows/frame/tabs/tabbed_button_bar_mouse_listener.cpp
** The tab bar's context menu. The choice goes through the patcher's
** editing controller, so that showing or hiding the root tab is one step
** the user can undo.
*/
#include "windows/frame/tabs/tabbed_button_bar_mouse_listener.h"

#include "windows/frame/tabs/patcher_tabbed_component.h"
#include "windows/menus/jmenu_popup.h"

#include "patcher/controller/controller_edits.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/patcher.h"
#include "qor/symbol.h"
#include "qor/translation.h"

TabbedButtonBarMouseListener::TabbedButtonBarMouseListener(PatcherTabbedComponent &tabs,
                                                           juce::TabbedButtonBar &tabbar)
    : owner(tabs), bar(tabbar) {
    bar.setInterceptsMouseClicks(true, true);
    bar.addMouseListener(this, false);
}

TabbedButtonBarMouseListener::~TabbedButtonBarMouseListener() { bar.removeMouseListener(this); }

void TabbedButtonBarMouseListener::mouseDown(const juce::MouseEvent &e) {
    if (!e.mods.isRightButtonDown() && !e.mods.isCtrlDown())
        return;
    object *patcher = static_cast<object *>(object_attr_getobj(owner.ownerview, gensym("patcher")));
    if (!patcher || owner.menushowing)
        return;
    symbol *attr = gensym("showrootpatcherontab");
    const bool shown = object_attr_getlong(patcher, attr) != 0;
    const juce::Point<int> at = e.getScreenPosition();
    qor::PopupRequest request{owner.windowholder, at.x, at.y, {}};
    qor::PopupItem item;
    item.text = str_tr("Show Root Patcher on Tab");
    item.id = 1;
    item.enabled = true;
    item.checked = shown;
    request.items.push_back(item);
    // The menu's loop runs the message queue: the window may close.
    juce::Component::SafePointer<PatcherTabbedComponent> alive(&owner);
    owner.menushowing = true;
    const qlong chosen = qor::popup_items(request);
    if (!alive)
        return;
    owner.menushowing = false;
    object *controller = jpatcher_get_controller(patcher);
    if (chosen != 1 || !controller)
        return;
    atom value;
    atom_setlong(&value, shown ? 0 : 1);
    jpatchercontroller_setpatcherattr(controller, attr, 1, &value);
}
