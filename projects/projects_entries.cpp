/*
** projects/projects_entries.cpp
** This folder's entries, and the services it hands down to lower folders
** through their hook tables when the library is loaded.
*/
#include "projects/projects_entries.h"
#include "projects/packages/package_table.h"
#include "projects/dependencies/dependency_list.h"
#include "projects/projects_hooks.h"
#include "projects/archive/qorzlib.h"
#include "projects/conflicts/conflicts_window.h"
#include "projects/project/project_internal.h"

#include "browser/browser_hooks.h"
#include "core/hooks/install.h"
#include "core/objects/obex_hooks.h"
#include "files/loading/loading_hooks.h"
#include "files/paths/paths_hooks.h"
#include "patcherview/view/view_hooks.h"
#include "runtime/application/documents/document_hooks.h"
#include "patcher/prototypes/prototypes_hooks.h"
#include "patcher/patchers/patchers_hooks.h"
#include "runtime/startup/startup_hooks.h"

#include "qor/project.h"

#include <iterator>

namespace qor {
ProjectsHooks &projects_hooks() {
    static ProjectsHooks table;
    return table;
}
} // namespace qor

namespace {

constexpr qor::StartupEntry project_steps[] = {
    {"xpcoll_init", xpcoll_init},
    {"xpcoll_close", xpcoll_close},
    {"packages_startup", packages_startup},
};

void projects_install_hooks() {
    qor::startup_entries_add(project_steps, std::size(project_steps));
    qor::startup_hooks().packages_getsubfolders = packages_getsubfolders;
    // Both ask which folders of a name the enabled packages have.
    qor::prototypes_hooks().createsubpathlist = packages_createsubpatharray;
    qor::PathsHooks &paths = qor::paths_hooks();
    paths.event_getproject = event_getproject;
    paths.packages_getpackagepath_caseinsensitive = packages_getpackagepath_caseinsensitive;
    paths.packages_path_build = packages_path_build;
    paths.packages_settranslation = packages_settranslation;
    qor::document_hooks().packages_cloneinfo = [] { return packages_cloneinfo(1); };
    qor::loading_hooks().serverpackages = packages_getserverpackages;
    qor::loading_hooks().packages_unpack = packages_unpack;
    qor::view_hooks().packages_have_updates = [] { return packages_hasupdates() != 0; };
    qor::ObexHooks &obex = qor::obex_hooks();
    // The archive object is made by class name: it exists once the
    // object system is up.
    obex.project_init = [] {
        project_init();
        qor::archive::initclass();
    };
    // The package table goes at quit with the projects.
    obex.project_shutdown = [] {
        const qerr err = project_shutdown();
        qor::packages::reset_table();
        return err;
    };
    qor::browser_hooks().package_of_path = packages_getpackagename_frompath;
    qor::patchers_hooks().resolveconflicts_show = resolveconflicts_show;
    qor::collective_install_hooks();
    qor::project_install_hooks();
    qor::project::window_service().show = qor::project::project_window_show;
    qor::dependency_list_install_hooks();
}

} // namespace

QOR_INSTALL_HOOKS(projects_install_hooks);
