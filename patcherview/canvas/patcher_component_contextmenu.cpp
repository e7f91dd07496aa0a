/*
** patcherview/canvas/patcher_component_contextmenu.cpp
** The menus a contextual click opens on the canvas: the patcher's own,
** unlocked and locked, and the selected boxes'. They are menus of the
** interface file, popped up by the view over its window, so that their
** commands reach the view as the menu bar's do.
*/
#include "patcherview/canvas/patcher_component.h"

#include "patcherview/components/selected_component_set.h"
#include "patcherview/view/view_hooks.h"

#include "qor/attr.h"
#include "qor/message.h"
#include "qor/patcher.h"
#include "qor/symbol.h"

#include <string>

namespace {

object *interface_menu(symbol *name) {
    auto lookup = qor::view_hooks().jmenu_lookup;
    return name && lookup ? lookup(name) : nullptr;
}

// The first of the names the interface file defines, else the last.
symbol *defined_or(symbol *wanted, symbol *fallback) {
    return interface_menu(wanted) ? wanted : fallback;
}

} // namespace

symbol *PatcherComponent::getPatcherContextMenuName() const {
    if (getLocked())
        return gensym("lockedpatchercontextmenu");
    symbol *space = object_attr_getsym(patcher_, gensym("classnamespace"));
    if (!space || !*space->name)
        return gensym("patchercontextmenu");
    return defined_or(gensym(("patchercontextmenu_" + std::string(space->name)).c_str()),
                      gensym("patchercontextmenu"));
}

symbol *PatcherComponent::getBoxContextMenuName() const {
    if (box_selection_->getNumSelected() > 1)
        return defined_or(gensym("multiboxcontextmenu"), gensym("boxcontextmenu"));
    return gensym("boxcontextmenu");
}

namespace {

bool popup(object *view, symbol *name, const juce::MouseEvent &e) {
    object *menu = interface_menu(name);
    if (!menu || !view)
        return false;
    const juce::Point<int> at = e.getScreenPosition();
    object_method(view, gensym("popupmenu"), menu, reinterpret_cast<void *>(qlong(at.x)),
                  reinterpret_cast<void *>(qlong(at.y)));
    return true;
}

} // namespace

// The program's own windows (the console, the inspector) show patchers
// that cannot be edited: a document's menu has nothing to do there.
bool PatcherComponent::showPatcherContextMenu(const juce::MouseEvent &e) {
    if (jpatcher_get_noedit(patcher_))
        return false;
    return popup(view_, getPatcherContextMenuName(), e);
}

bool PatcherComponent::showBoxContextMenu(const juce::MouseEvent &e) {
    if (getLocked() || box_selection_->getNumSelected() == 0)
        return false;
    return popup(view_, getBoxContextMenuName(), e);
}
