/*
** dataview/table/cells/label_custom_component.h
** The label cell: text and numbers in a label that edits in place, drags
** numbers vertically, and may carry an icon, a side button (choose a file
** or folder, set or clear, view, edit the description, scan), a unit with
** a unit menu, or a menu of choices ending in "Other...". The flags
** (data_table_flags.h) say which.
**
** Values are read into rooms of 16 atoms (display, typed entry) and 128
** atoms (menus); a longer value is cut by the table with a warning.
*/
#pragma once

#include "dataview/table/cells/boxy_label.h"
#include "dataview/table/cells/boxy_text_button.h"
#include "dataview/table/cells/data_table_component.h"

class LabelCustomComponent : public DataTableComponent,
                             public juce::Label::Listener,
                             public juce::Button::Listener {
public:
    static constexpr int value_room = 16;
    static constexpr int menu_room = 128;

    LabelCustomComponent(DataViewComponent &owner, qlong flags, symbol *name);
    ~LabelCustomComponent() override;

    void setState() override;
    void notifyDrag() override;
    int returnKeyPressed() override;
    void edit() override;
    bool isEditing() const override;
    bool shouldNotPaint() const override;

    void mouseDown(const juce::MouseEvent &e) override;
    void lookAndFeelChanged() override;
    void paint(juce::Graphics &g) override;
    void resized() override;
    void buttonClicked(juce::Button *) override;
    void labelTextChanged(juce::Label *) override;
    // Opens the unit or choice menu; the argument is not used.
    void doMouseDown(bool);

    // The side button's untranslated text and width for the flags; the
    // label's emptiness matters only to "set"/"clear".
    static std::pair<const char *, int> buttonFor(juce::uint32 flags, bool labelHasText);
    // The menu's items as shown: texts, the ticked index (-1 none).
    struct MenuItems {
        juce::StringArray texts;
        int ticked = -1;
    };
    MenuItems menuItems();

    BoxyLabel &getLabel() const { return *label_; }
    BoxyTextButton *getButton() const { return button_.get(); }

private:
    bool hasUnits() const;
    juce::Colour applyLook(DataViewComponent &owner);
    void setTextFromButton(const juce::String &text);
    bool chooseFile(juce::String &text, bool allowFolder);

    std::unique_ptr<BoxyLabel> label_;
    std::unique_ptr<BoxyTextButton> button_;
    int buttonWidth_ = 0;
};
