/*
** projects/project/project_api.cpp
** The project's C edge and boot: arguments checked once here, the class
** and category table made by project_init with the project file types,
** and freed by project_shutdown with the empty default folders.
*/
#include "projects/project/project_internal.h"
#include "projects/projects_entries.h"
#include "projects/view/project_save.h"
#include "projects/view/project_view.h"

#include "qor/fileformat.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/project.h"
#include "qor/symbol.h"

#include <cstring>

namespace qor::project {

// Gives C callers a thin layer over the project code: each call turns the object into a
// ProjectRecord through record(), answers null, 0 or an error for arguments it can't use, and
// passes the rest on. project_init has to run before projects are used, because the category table
// and the classes are made there, and project_shutdown frees that table again.
bool project_make_class();

} // namespace qor::project

using namespace qor::project;

extern "C" {

void project_init() {
    // The table comes first and nothing is registered without it: category_of would then answer -1
    // for each kind, and project_add_file refuses a negative category. A second call finds the
    // table already built and goes on.
    if (!categories_build()) {
        cpost("could not initialize project catrefs. probably fatal.\n");
        return;
    }
    project_make_class();
    qor::projectview::initclass();
    qor::projectsave::initclass();
    // Files of these suffixes are routed to their openers even when no
    // type is kept with them.
    fileformat_add(gensym(".qorproj"), gensym("qPrj"), 0, gensym("Qor project"),
                   gensym("project"));
    fileformat_add(gensym(".qorzip"), gensym("qZip"), 0, gensym("Qor project archive"),
                   gensym("projectarchive"));
    fileformat_add(gensym(".qorpack"), gensym("qPak"), 0, gensym("Qor package"),
                   gensym("package"));
}

qerr project_shutdown() {
    categories_free();
    default_folders_cleanup();
    return QERR_NONE;
}

qerr project_object_locatefile(object *project, char *name, int16_t *path, uint32_t *type,
                               const uint32_t *typelist, int16_t count, qlong flags) {
    ProjectRecord *x = record(project);
    // A null typelist is fine as long as count is not above zero.
    if (!x || !name || (count > 0 && !typelist))
        return QERR_GENERIC;
    return locatefile_flags(x, name, path, type, typelist, count, flags, nullptr);
}

object *project_open_patcher(object *project, const char *name, qlong vis) {
    ProjectRecord *x = record(project);
    if (!x || !name)
        return nullptr;
    int category = -1;
    DataSpec *d = item_find_anycase(x, name, &category);
    // Category 0 is "patchers", the first row of the category table. A match elsewhere, say an
    // image in "media" (1), gives null and opens nothing.
    if (!d || category != 0)
        return nullptr;
    return project_open_dataspec_vis(x, d, vis != 0);
}

int16_t project_getprojectfolder(object *project) {
    ProjectRecord *x = record(project);
    return x ? projectfolder(x) : 0;
}

qlong project_is_device(object *project) {
    ProjectRecord *x = record(project);
    return x && is_device(x) ? 1 : 0;
}

qlong project_consolidate(object *project, qlong consolidate, qlong snapshot) {
    ProjectRecord *x = record(project);
    if (!x || !has_path(x))
        return 0;
    // A snapshot takes precedence: with snapshot set, consolidate is not looked at.
    if (snapshot)
        return is_device(x) ? project_device_snapshot(x) : project_snapshot(x);
    return project_consolidate_inplace(x, consolidate != 0);
}

object *project_clone(object *project, const char *newname, int16_t folder) {
    ProjectRecord *x = record(project);
    return x ? clone_into(x, newname, folder) : nullptr;
}

object *project_unpack(const char *name, int16_t path) {
    return name && name[0] ? unpack_archive(name, path) : nullptr;
}

} // extern "C"
