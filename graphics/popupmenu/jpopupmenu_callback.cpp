/*
** graphics/popupmenu/jpopupmenu_callback.cpp
** The process's one hover listener of pop-up menus.
*/
#include "graphics/popupmenu/jpopupmenu_callback.h"

JPopupMenuCallback *JPopupMenuCallback::instance = nullptr;

JPopupMenuCallback::~JPopupMenuCallback() = default;

JPopupMenuCallback &JPopupMenuCallback::get() {
    // Never freed: a menu closing at exit may still tell it.
    if (!instance)
        instance = new JPopupMenuCallback;
    return *instance;
}

void JPopupMenuCallback::mouseOverMenuItem(const juce::String &text, int itemID, bool isEnabled,
                                           bool isTicked, bool isSeparator,
                                           juce::Component *itemComponent) {
    if (!function)
        return;
    ++depth;
    function(data, text.toRawUTF8(), itemID, isEnabled, isTicked, isSeparator, itemComponent);
    --depth;
}

extern "C" void jpopupmenu_setitemcallback(t_jpopupmenu_itemcallback function, void *data) {
    JPopupMenuCallback &callback = JPopupMenuCallback::get();
    callback.function = function;
    callback.data = data;
}
