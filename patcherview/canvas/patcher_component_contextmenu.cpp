/*
** patcherview/canvas/patcher_component_contextmenu.cpp
** The menus a contextual click opens on the canvas: the patcher's own,
** unlocked and locked, and the selected boxes'. They are menus of the
** interface file, popped up by the view over its window, so that their
** commands reach the view as the menu bar's do. The box menu's own
** entries are its object's, listed while the menu is up for the box
** clicked and taken out again after.
*/
#include "patcherview/canvas/patcher_component.h"

#include "patcherview/components/box_component.h"
#include "patcherview/components/selected_component_set.h"
#include "patcherview/view/view_hooks.h"

#include "runtime/application/interface/interface_hooks.h"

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

namespace {

// The command whose items are the clicked box's object's own entries.
void list_box_entries(object *view) {
    if (auto invalidate = qor::interface_hooks().jmenu_command_invalidate)
        invalidate(gensym("boxcontextitems"), nullptr, view);
}

} // namespace

object *PatcherComponent::getContextMenuBox() const {
    BoxComponent *box = context_box_.getComponent();
    return box ? box->getBox() : nullptr;
}

bool PatcherComponent::showBoxContextMenu(const juce::MouseEvent &e, BoxComponent *clicked) {
    if (getLocked() || box_selection_->getNumSelected() == 0)
        return false;
    context_box_ = clicked;
    list_box_entries(view_);
    // A command chosen may close the view and this canvas with it; the
    // entries left then name no box and do nothing.
    const juce::Component::SafePointer<PatcherComponent> alive(this);
    const bool shown = popup(view_, getBoxContextMenuName(), e);
    if (!alive)
        return shown;
    context_box_ = nullptr;
    list_box_entries(view_);
    return shown;
}
