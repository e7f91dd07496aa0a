/*
** windows/toolbars/toolbar_control_component.cpp
** The control component's value, hover and colours, and the making of
** control objects and their classes.
*/
#include "windows/toolbars/toolbar_control_component.h"

#include "windows/toolbars/patcher_toolbar_component.h"
#include "windows/toolbars/patcher_toolbar_item_component.h"

#include "styles/colors/jcolor_juce.h"

#include "qor/class.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <algorithm>

// Joins the two halves of a toolbar control: an object made by class name, and the component it
// later delivers to its button. toolbaritem_class registers the class, the class's constructor
// calls toolbaritem_alloc to set the common fields, and its createcomponent method ends in
// toolbaritem_deliver. On the component side the colours are looked up afresh on each call, so a
// change of window activity shows at the next paint. The button, item and control pointers are
// stored but not owned.
ToolbarControlComponent::ToolbarControlComponent(PatcherToolbarItemComponent *button, object *item,
                                                 _jcontrol *control)
    : button_(button), item_(item), control_(control) {}

void ToolbarControlComponent::setValue(int value) {
    // Clamping comes before the comparison, so 200 followed by 300 both become 127 and the second
    // call asks for no repaint.
    value = std::clamp(value, 0, 127);
    if (value == value_)
        return;
    value_ = value;
    valueRepaints_++;
    repaint();
}

object *ToolbarControlComponent::getActivePatcherview() const {
    return button_ ? button_->getActivePatcherview() : nullptr;
}

bool ToolbarControlComponent::checkEditClick(const juce::MouseEvent &e) {
    return e.mods.isCtrlDown() || e.mods.isRightButtonDown();
}

bool ToolbarControlComponent::isToolbarActive() const {
    PatcherToolbarComponent *toolbar = button_ ? button_->getToolbar() : nullptr;
    return toolbar && toolbar->isWindowActive();
}

// Both results are set on either path, so callers may pass uninitialised colours. In an inactive
// window an enabled control gets the same colour as a disabled one.
void ToolbarControlComponent::getEnabledColors(juce::Colour &on, juce::Colour &off) const {
    if (isToolbarActive() && isEnabled()) {
        on = qor::toolbar_theme_colour("toolbar_enabled_on");
        off = qor::toolbar_theme_colour("toolbar_enabled_off");
    } else {
        on = off = qor::toolbar_theme_colour("toolbar_disabled_inactive");
    }
}

juce::Colour ToolbarControlComponent::getDisabledColor() const {
    return qor::toolbar_theme_colour(isToolbarActive() ? "toolbar_disabled_active" : "toolbar_disabled_inactive");
}

juce::Colour ToolbarControlComponent::getBackgroundColor() const {
    return qor::toolbar_theme_colour(isToolbarActive() ? "toolbar_background_active"
                                                       : "toolbar_background_inactive");
}

void ToolbarControlComponent::mouseEnter(const juce::MouseEvent &e) {
    if (button_)
        button_->mouseEnter(e.getEventRelativeTo(button_));
}

void ToolbarControlComponent::mouseExit(const juce::MouseEvent &e) {
    if (button_)
        button_->mouseExit(e.getEventRelativeTo(button_));
}

namespace qor {

juce::Colour toolbar_theme_colour(const char *name) {
    // Black is put in first because the result of the lookup is not checked.
    juce::Colour c = juce::Colours::black;
    jcolor_getjucecolor(gensym(name), c);
    return c;
}

// Sets only the common fields. A caller whose record is larger must set its own fields before
// anything reads them.
t_toolbaritemobject *toolbaritem_alloc(qorclass *c, PatcherToolbarItemComponent *button, _jcontrol *control) {
    if (!c || !button || !control)
        return nullptr;
    auto *x = static_cast<t_toolbaritemobject *>(object_alloc(c));
    if (!x)
        return nullptr;
    x->button = button;
    x->control = control;
    // Stays null until toolbaritem_deliver, so a notification that arrives earlier can tell that
    // there is nothing to redraw.
    x->component = nullptr;
    return x;
}

// The component travels through out; the null return value is not a sign of failure.
void *toolbaritem_deliver(t_toolbaritemobject *x, juce::Component *component, juce::Component **out) {
    x->component = component;
    if (out)
        *out = component;
    return nullptr;
}

qorclass *toolbaritem_class(const char *name, method mnew, method mfree, qlong size) {
    qorclass *c = class_new(name, mnew, mfree, size, nullptr, ATOM_CANT, 0);
    if (c)
        class_register(gensym("nobox"), c);
    return c;
}

} // namespace qor

#include "windows/toolbars/toolbar_menus.h"
#include "windows/toolbars/toolbar_meter.h"
#include "windows/toolbars/toolbar_searchbar.h"
#include "windows/toolbars/toolbar_simple_items.h"
#include "windows/toolbars/toolbar_snapshot_menu.h"
#include "windows/toolbars/toolbar_transport.h"

namespace qor {

void toolbar_controls_initclasses() {
    toolbar_simple_items_initclasses();
    toolbar_transport_initclass();
    toolbar_meter_initclasses();
    toolbar_menus_initclasses();
    toolbar_searchbar_initclass();
    toolbar_autosavesnapshot_initclass();
    toolbar_snapshot_menu_initclass();
}

} // namespace qor
