/*
** files/paths/path_default.cpp
** The default path: the folder every table operation given path id 0
** works in (the folder of the document being worked on). Documents opened
** while the program starts or inside a project do not move it.
*/
#include "files/paths/path_internal.h"
#include "files/paths/path_object.h"
#include "files/paths/paths_hooks.h"
#include "files/search/search_internal.h"
#include "qor/eventcontext.h"

#include <atomic>

namespace qor {
namespace {

// The first folder of the default list; 0 while the list is empty.
std::atomic<int16_t> g_default{0};

bool starting_up() {
    for (const eventcontext *c = eventcontext_get(); c; c = c->previous)
        if (c->kind == EVENTCONTEXT_STARTUP)
            return true;
    return false;
}

bool project_current() {
    auto current = paths_hooks().event_getproject;
    return current && current(nullptr);
}

void rebuild_default(int16_t path, qlong subfolders) {
    if (!path_indexlookup(path))
        return;
    t_pathlink **list = path_defaultlist();
    pathlist_clear(list);
    path_build(list, path, subfolders);
    g_default.store(path);
}

} // namespace

void path_cleardefault() {
    pathlist_clear(path_defaultlist());
    g_default.store(0);
}

} // namespace qor

using namespace qor;

extern "C" {

int16_t path_getdefault(void) { return g_default.load(); }

void path_setdefault(int16_t path, qlong subfolders) {
    if (path >= 0 || project_current() || starting_up())
        return;
    rebuild_default(path, subfolders);
}

void path_restoredefault(int16_t path) {
    if (path < 0)
        rebuild_default(path, 0);
}

} // extern "C"
