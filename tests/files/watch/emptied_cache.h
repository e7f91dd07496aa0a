// The cache folder as a test starts it: the cache's index forgotten and
// the "Cache" folder of the preferences folder removed.
#pragma once

#include "files/paths/path_internal.h"
#include "files/watch/watch_internal.h"

#include "qor/preferences.h"

#include <filesystem>
#include <string>

namespace qor::test {

// The native name of the cache folder, now gone; empty when there is no
// preferences folder.
inline std::string emptied_cache_folder() {
    qor::qorcache_reset();
    int16_t prefs = 0;
    std::string native;
    if (preferences_path(nullptr, 1, &prefs) != 0 || !qor::path_resolve(prefs, "", native))
        return std::string();
    const std::string cache = native + "/Cache";
    std::error_code ignored;
    std::filesystem::remove_all(cache, ignored);
    return cache;
}

} // namespace qor::test
