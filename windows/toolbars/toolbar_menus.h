/*
** windows/toolbars/toolbar_menus.h
** Toolbar items that show a value as text with a small triangle and pop a
** menu of choices up when pressed: the zoom of the window's view and the
** export target of a patch-export patcher. `BasicMenu` keeps the choices,
** draws the current one and runs the pop-up for any component.
*/
#pragma once

#include "windows/toolbars/toolbar_control_component.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

struct MenuItem {
    juce::String text;
    double value = 0;
    bool separator = false;
};

class BasicMenu {
public:
    BasicMenu(juce::Component *owner, object *itemObject, object *view);
    virtual ~BasicMenu() = default;
    // Told of a choice from the pop-up.
    virtual void itemSelected() {}

    void addMenuItem(const juce::String &text, double value);
    void setSelectedItem(int index);
    bool setSelectedItemByValue(double value);
    void setSelectedItemByValueWithText(double value, const juce::String &text);
    double getSelectedValue() const;
    int getSelectedIndex() const { return selected_; }
    void clearMenu();
    const std::vector<MenuItem> &getItems() const { return items_; }
    // What the menu shows: the selected item's text, else the fallback.
    juce::String getShownText() const;
    void setView(object *view) { view_ = view; }
    object *getView() const { return view_; }
    void setTriangleMode(int mode) { triangleMode_ = mode; }
    void setTextX(int x) { textX_ = x; }

    void paintMenu(juce::Graphics &g, juce::Colour colour);
    void mouseDownMenu(const juce::MouseEvent &e);

private:
    std::vector<MenuItem> items_;
    float textHeight_ = 0;
    juce::Component *owner_;
    object *itemObject_;
    object *view_;
    int selected_ = -1;
    juce::String fallback_;
    int triangleMode_ = 1;
    int textX_ = 8;
    bool ellipsis_ = true;
};

class ToolbarMenuComponent : public ToolbarControlComponent, public BasicMenu {
public:
    ToolbarMenuComponent(PatcherToolbarItemComponent *button, object *item, _jcontrol *control);
    void paint(juce::Graphics &g) override;
    void mouseDown(const juce::MouseEvent &e) override;
};

/* The zoom menu's text for a factor: "%d%%" of int(100 z + 0.5). */
juce::String toolbar_zoom_text(double zoom);

namespace qor {

void toolbar_menus_initclasses();

} // namespace qor
