/*
** projects/conflicts/conflicts_window.h
** The conflict window of a patcher whose device collective differs from
** the disk: one row per conflict with both versions' dates and sizes and
** a menu of the merge action. One window per patcher, closed with it.
*/
#pragma once

#include "qor/jbox.h"
#include "qor/jdataview.h"
#include "qor/types.h"

#include <string>

extern "C" {

/* The patcher's "resolveconflicts": its window shown (made the first
   time), its rows brought up to date. */
void resolveconflicts_show(object *patcher);

} // extern "C"

namespace qor::conflicts {

struct Viewer {
    jbox b;
    t_jdataview *dv;
    double brgba[4], frgba[4], frgba2[4];
    double rowheight;
    object *owner; // the "resolveconflicts" object
};

struct Window {
    object ob;
    object *window;     // its patcher
    object *viewer;     // the "rcviewer" box
    object *patcher;    // the owning patcher
    object *collective; // held with a reference while the window lives
};

void viewer_initclass();
/* The viewer's data view with its columns. */
void viewer_makedataview(Viewer *x);
/* Rows up to the collective's conflicts, then sorted again. */
void window_update(Window *x);
/* "%ld bytes" … after the date, or the date alone for a bundle. */
std::string version_text(uint32_t type, uint64_t date, uint64_t size);
/* The window of a patcher, or null. */
Window *window_of(object *patcher);

} // namespace qor::conflicts
