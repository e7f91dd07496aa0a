/*
** windows/dialogs/file_panel_commands.cpp
** The Edit commands and the system-menu mode around a file panel.
*/
#include "windows/dialogs/file_panel_commands.h"

#include "windows/menubar/qor_menu_model.h"

#include "runtime/application/interface/interface.h"

namespace qor {

FilePanelCommands::FilePanelCommands() {
    interface_editmenuoverride_enable(1);
    QorMenuModel::setMacSystemMenuMode(true);
}

FilePanelCommands::~FilePanelCommands() {
    QorMenuModel::setMacSystemMenuMode(false);
    interface_editmenuoverride_enable(0);
}

} // namespace qor
