/*
** projects/packages/package_subpaths.cpp
** The folders of one name in the installation's support folder and in
** every package, in that order: where prototypes and templates are
** gathered from. Packages add theirs once they are read.
*/
#include "projects/projects_entries.h"

#include "qor/path.h"
#include "qor/sysmem.h"

#include <algorithm>
#include <vector>

qlong packages_createsubpathlist(const char *foldername, qlong withinstallation,
                                 int16_t **paths) {
    if (paths)
        *paths = nullptr;
    if (!foldername || !*foldername || !paths)
        return 0;
    std::vector<int16_t> found;
    char full[PATH_CHARS_MAX], ignored[PATH_FILENAME_MAX];
    int16_t id = 0;
    // Only a caller that asks for it gets the installation's own folder first.
    if (const int16_t support = path_getsupportpath();
        withinstallation && support && path_topathname(support, foldername, full) == QERR_NONE &&
        path_frompathname(full, &id, ignored) == QERR_NONE && id)
        found.push_back(id);
    qlong count = 0;
    int16_t *packaged = nullptr;
    packages_getsubfolders(foldername, &count, &packaged);
    for (qlong i = 0; i < count; i++)
        if (std::find(found.begin(), found.end(), packaged[i]) == found.end())
            found.push_back(packaged[i]);
    sysmem_freeptr(packaged);
    if (found.empty())
        return 0;
    *paths = static_cast<int16_t *>(sysmem_newptr(qlong(found.size() * sizeof(int16_t))));
    if (!*paths)
        return 0;
    std::copy(found.begin(), found.end(), *paths);
    return qlong(found.size());
}
