/*
** windows/menubar/qor_menu_bar_component.h
** The menu bar at the top of a document window. It shows the bar model
** every window shares; a choice is handed on with the command model's
** updates held back meanwhile, and every dismissal of a menu empties the
** clue window.
*/
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class QorMenuBarComponent : public juce::MenuBarComponent {
public:
    QorMenuBarComponent();
    ~QorMenuBarComponent() override;

    void handleCommandMessage(int commandId) override;
};
