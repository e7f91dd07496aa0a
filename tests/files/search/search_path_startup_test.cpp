// What path_init adds of the search lists: the support folder and the
// application folder in the search path, the list heads and search
// functions published by name, and the remote path-sync class.
#include "files/files_entries.h"
#include "files/paths/path_internal.h"
#include "files/search/search_internal.h"
#include "qor/class.h"
#include "qor/locatefile.h"
#include "qor/path.h"
#include "qor/pathlist.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

namespace {

TEST(SearchPathStartup, PathInitEntersTheInstallationAndPublishesTheLists) {
    const int16_t saved = path_getdefault();
    path_init();
    const int16_t app = path_getapppath(), support = path_getsupportpath();
    ASSERT_NE(app, 0);
    ASSERT_NE(support, 0);
    const t_pathlink *support_node = qor::pathlink_find(*path_searchlist(), support);
    ASSERT_NE(support_node, nullptr);
    EXPECT_EQ(support_node->root, support);
    EXPECT_EQ(support_node->recursive, 1);
    const t_pathlink *app_node = qor::pathlink_find(*path_searchlist(), app);
    ASSERT_NE(app_node, nullptr);
    EXPECT_EQ(app_node->recursive, 1) << "not a standalone";
    EXPECT_LE(path_listcount(*path_defaultlist()), 1);

    const struct {
        const char *name;
        void *what;
    } published[] = {
        {"__pathlist_search__", path_searchlist()},
        {"__pathlist_startup__", path_startuplist()},
        {"__pathlist_help__", path_helplist()},
        {"__pathlist_default__", path_defaultlist()},
        {"__locatefile_extended_flags__", reinterpret_cast<void *>(locatefile_extended_flags)},
        {"__path_getsearchpath_forcontext__", reinterpret_cast<void *>(path_getsearchpath_forcontext)},
    };
    for (const auto &p : published)
        EXPECT_EQ(reinterpret_cast<void *>(gensym(p.name)->thing), p.what) << p.name;
    EXPECT_NE(class_findbyname(gensym("nobox"), gensym("remoteqorpathsync")), nullptr);

    // A second start-up enters nothing twice.
    const qlong count = path_listcount(*path_searchlist());
    path_init();
    EXPECT_EQ(path_listcount(*path_searchlist()), count);
    if (saved)
        path_restoredefault(saved);
    else
        qor::path_cleardefault();
}

} // namespace
