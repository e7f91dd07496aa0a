/*
** windows/windows_entries.cpp
** This folder's entries, and the services it hands down to lower folders
** through their hook tables when the library is loaded.
*/
#include "windows/windows_entries.h"

#include "core/hooks/install.h"
#include "core/posting/posting_hooks.h"
#include "files/paths/paths_hooks.h"
#include "runtime/startup/startup_hooks.h"
#include "windows/alert_utils.h"
#include "windows/folder_utils.h"

#include <iterator>

// Least forms until the code they stand for is built.
void sysmenu_init() {}
void jmenu_startup() {}
void jwind_close_temporaries() {}
void jwind_notifyprocessactive(qlong) {}
void sysabout_post(const char *format, ...) { (void)format; }

namespace {

constexpr qor::StartupEntry window_steps[] = {
    {"sysmenu_init", sysmenu_init},
    {"jwind_close_temporaries", jwind_close_temporaries},
};

void windows_install_hooks() {
    qor::startup_entries_add(window_steps, std::size(window_steps));
    qor::StartupHooks &startup = qor::startup_hooks();
    startup.jwind_notifyprocessactive = jwind_notifyprocessactive;
    startup.sysabout_post = sysabout_post;
    qor::posting_hooks().advise = cocoa_utils_advise;
    qor::PathsHooks &paths = qor::paths_hooks();
    paths.appsupportfolderpath = cocoa_utils_appsupportfolderpath;
    paths.usersharedfolderpath = cocoa_utils_usersharedfolderpath;
    paths.deletefolder = cocoa_utils_path_deletefolder;
}

} // namespace

QOR_INSTALL_HOOKS(windows_install_hooks);
