/*
** tests/support/shipped_interface.cpp
** Reading the shipped interface file as start-up does.
*/
#include "support/shipped_interface.h"

#include "support/test_paths.h"
#include "windows/menus/jmenu.h"

#include "qor/path.h"

#include <string>

namespace qor::test {

// Sets up the menu classes, then finds the interfaces folder and reads qorinterface.json from it.
// *folder is written before that read, so it is set even when the read fails.
qerr load_shipped_interface(int16_t *folder) {
    jmenu_init();
    int16_t interfaces = 0;
    if (path_frompathname((std::string(QOR_RESOURCES_DIR) + "/interfaces").c_str(), &interfaces, nullptr) != 0)
        return QERR_GENERIC;
    if (folder)
        *folder = interfaces;
    return jmenu_interface_fromfile("qorinterface.json", interfaces);
}

} // namespace qor::test
