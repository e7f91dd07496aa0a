/*
** windows/dialogs/file_panel_commands.h
** While a file panel runs it owns the Edit commands (its name field takes
** Cut, Copy and Paste from the menu bar), and the bar's system-menu mode
** is on; both end with the panel.
*/
#pragma once

namespace qor {

class FilePanelCommands {
public:
    FilePanelCommands();
    ~FilePanelCommands();
    FilePanelCommands(const FilePanelCommands &) = delete;
    FilePanelCommands &operator=(const FilePanelCommands &) = delete;
};

} // namespace qor
