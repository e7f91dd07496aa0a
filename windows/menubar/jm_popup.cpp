/*
** windows/menubar/jm_popup.cpp
** A native menu record as a context menu: the application updates it,
** the current model's commands are registered, and it shows as plain
** items at the pointer; the answer is the chosen id or place.
*/
#include "windows/menubar/jm.h"

#include "windows/menubar/popup_menus.h"
#include "windows/menubar/qor_menu_model.h"

#include "qor/message.h"
#include "qor/symbol.h"

#include <memory>

namespace qor {

// The application object sets the states for the front window.
void jm_updatemenu(t_jm *record) {
    object *app = gensym("qor")->thing;
    if (!app || !record)
        return;
    if (method update = getfn(app, gensym("updatemenu")))
        update(app, record);
}

} // namespace qor

extern "C" {

int64_t jm_popup(t_jm *menu, juce::Component *view, int64_t x, int64_t y, int64_t wantid, int64_t) {
    if (!menu)
        return 0;
    qor::jm_updatemenu(menu);
    if (s_jm_current)
        s_jm_current->updateCommands();
    const juce::PopupMenu built = jm_jucemenu(menu, nullptr, true);
    std::unique_ptr<juce::PopupMenu> shown(cocoa_utils_convert_juce_to_nsmenu(built));
    long index = 0, command = 0;
    cocoa_utils_popup(shown.get(), view, static_cast<long>(x), static_cast<long>(y), &index,
                      &command);
    return wantid ? command : index;
}

} // extern "C"
