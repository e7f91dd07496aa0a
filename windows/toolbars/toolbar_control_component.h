/*
** windows/toolbars/toolbar_control_component.h
** What every toolbar control shares: the object record the item button
** makes by class name in "nobox" (the button and the control definition
** as its two arguments, then the component once "createcomponent" made
** it), and the base of the component it delivers, which holds a value of
** 0..127, passes hover on to the button so that it shows its hover state,
** and picks its colours from the theme by the window's activity.
*/
#pragma once

#include "qor/class.h"
#include "qor/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

class PatcherToolbarItemComponent;
struct _jcontrol;

/* The first fields of every control object, in this order. */
struct t_toolbaritemobject {
    object ob;
    PatcherToolbarItemComponent *button;
    _jcontrol *control;
    juce::Component *component; /* owned by the button */
};

class ToolbarControlComponent : public juce::Component {
public:
    ToolbarControlComponent(PatcherToolbarItemComponent *button, object *item, _jcontrol *control);

    // Clamped to 0..127; repaints only on a change.
    virtual void setValue(int value);
    int getValue() const { return value_; }
    // How often setValue asked for a repaint (what the tests read).
    int getValueRepaints() const { return valueRepaints_; }

    PatcherToolbarItemComponent *getItemButton() const { return button_; }
    object *getItemObject() const { return item_; }
    _jcontrol *getControl() const { return control_; }
    object *getActivePatcherview() const;

    // A pop-up-menu click (control key or right button): every item leaves
    // it to the toolbar's edit menu.
    static bool checkEditClick(const juce::MouseEvent &e);
    bool isToolbarActive() const;
    void getEnabledColors(juce::Colour &on, juce::Colour &off) const;
    juce::Colour getDisabledColor() const;
    juce::Colour getBackgroundColor() const;

    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;
    void enablementChanged() override { repaint(); }

private:
    PatcherToolbarItemComponent *button_;
    object *item_;
    _jcontrol *control_;
    int value_ = 0;
    int valueRepaints_ = 0;
};

namespace qor {

/* A control object of the class with the common fields set; null when the
   class or the arguments are missing. */
t_toolbaritemobject *toolbaritem_alloc(qorclass *c, PatcherToolbarItemComponent *button, _jcontrol *control);
/* Keeps the component as the object's and hands it to the button. */
void *toolbaritem_deliver(t_toolbaritemobject *x, juce::Component *component, juce::Component **out);
/* A class in "nobox" with a constructor taking (button, control), a free
   function and the record's size. */
qorclass *toolbaritem_class(const char *name, method mnew, method mfree, qlong size);
/* A theme colour by name, black when unknown. */
juce::Colour toolbar_theme_colour(const char *name);
/* Every control class of the toolbar, once. */
void toolbar_controls_initclasses();

} // namespace qor
