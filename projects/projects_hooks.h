/*
** projects/projects_hooks.h
** What this folder calls above itself: the lesson browser's rescan after
** a package with lessons is enabled or disabled.
*/
#pragma once

namespace qor {

struct ProjectsHooks {
    // Gathers the lessons of every package again. Null: no lesson browser.
    void (*lessonbrowser_harvestlessons)();
};

ProjectsHooks &projects_hooks();

} // namespace qor
