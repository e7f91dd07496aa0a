/*
** windows/wind/window_find.cpp
** Finding the open window of a file: the windows are asked in their order
** for the file path of the document they show, so that opening a file a
** second time brings its window back instead of a second copy.
*/
#include "windows/wind/window_find.h"

#include "windows/wind/jwind.h"

#include "qor/patcher.h"
#include "qor/path.h"
#include "qor/symbol.h"

#include <cstring>

namespace {

struct Search {
    const char *wanted;
    object *found;
};

qlong matches(object *, void *arg, object *window) {
    auto *s = static_cast<Search *>(arg);
    object *patcher = jwind_getpatcher(window);
    symbol *filepath = patcher ? jpatcher_get_filepath(patcher) : nullptr;
    if (!filepath || !filepath->name[0] || std::strcmp(filepath->name, s->wanted) != 0)
        return 0;
    s->found = patcher;
    return 1;
}

} // namespace

object *jwind_findtoplevelwindow(const char *name, int16_t path) {
    if (!name || !name[0])
        return nullptr;
    char full[PATH_CHARS_MAX];
    const bool real = path < 0 && path_topotentialname(path, name, full, 0) == QERR_NONE;
    Search s{real ? full : name, nullptr};
    jwind_iterate(matches, &s);
    return s.found;
}
