/*
** patcher/windows/window_titles.cpp
** The title a patcher's window, tab and menus show, and the document
** window that already shows a file.
*/
#include "patcher/windows/patcher_windows.h"

#include "patcher/patchers/patcher_internal.h"
#include "patcher/patchers/patchers_hooks.h"

#include "qor/attr.h"
#include "qor/symbol.h"

#include <cstring>

namespace {

struct OpenSearch {
    const char *filename;
    int16_t path;
    object *found;
};

// A window shows a patcher through the view that owns it.
qlong shows_file(object *view, void *arg, object *) {
    auto *search = static_cast<OpenSearch *>(arg);
    auto *p = view ? static_cast<object *>(object_attr_getobj(view, gensym("patcher"))) : nullptr;
    jpatcher *x = p ? qor::patcher_record(p) : nullptr;
    if (!x || x->box || (search->path != 0 && x->vol != search->path) || !x->filename ||
        std::strcmp(x->filename->name, search->filename) != 0)
        return 0;
    search->found = p;
    return 1;
}

} // namespace

extern "C" {

symbol *jpatcher_get_windowtitle(object *p, qlong *istitle) {
    jpatcher *x = qor::patcher_record(p);
    bool titled = x && x->title && x->title->name[0];
    if (istitle)
        *istitle = titled ? 1 : 0;
    if (titled)
        return x->title;
    return x && x->name ? x->name : gensym("");
}

object *jpatcher_windowalreadyopen(const char *filename, int16_t path) {
    auto iterate = qor::patchers_hooks().window_iterate;
    if (!filename || !iterate)
        return nullptr;
    OpenSearch search{filename, path, nullptr};
    iterate(shows_file, &search);
    return search.found;
}

} // extern "C"
