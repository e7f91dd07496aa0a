/*
** browser/results/result_context_menu.cpp
** The context menu of a result.
*/
#include "browser/results/result_context_menu.h"

#include "browser/results/controller_questions.h"

#include "graphics/popupmenu/dark_style_popup_menu.h"
#include "windows/menubar/popup_menus.h"

#include "qor/symbol.h"
#include "qor/sysmem.h"

namespace qor::results {

// Gets the item names from the asked object, frees their array and runs the menu at the pointer.
int context_menu_choice(object *asked, symbol *selector, qlong index) {
    qlong count = 0;
    symbol **items = nullptr;
    ask_object(asked, selector, index, &count, &items);
    // An array that comes with a count of 0 is still ours to free.
    if (count <= 0 || !items) {
        if (items)
            sysmem_freeptr(items);
        return 0;
    }
    DarkStylePopupMenu menu;
    // Ids start at 1 because the menu returns 0 when dismissed: items[0] becomes id 1. The texts
    // are copied into the menu, so the array can go before it is shown.
    for (qlong i = 0; i < count; ++i)
        menu.addItem(int(i + 1), juce::String::fromUTF8(items[i] ? items[i]->name : ""));
    sysmem_freeptr(items);
    const juce::Point<int> at = juce::Desktop::getMousePosition();
    const int chosen = qor::popupmenu_track(
        menu, juce::PopupMenu::Options().withTargetScreenArea(juce::Rectangle<int>(at.x, at.y, 1, 1)));
    return chosen > 0 ? chosen : 0;
}

} // namespace qor::results
