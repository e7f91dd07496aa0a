/*
** objects/dictionary/dvwindow.h
** "dvwindow": a double click opens a window holding one dictionary viewer
** on a dictionary of its own (a sample until "read" gives another). The
** window's place is remembered for the run.
*/
#pragma once

#include "qor/dictionary.h"
#include "qor/object.h"

namespace qor::dictview {

struct DvWindow {
    object ob;
    object *window; // the window's patcher, while one is open
    object *view;   // its first view
    object *viewer; // the "dict.view" box in it
    dictionary *dict; // owned; the one the next window shows
};

// The remembered rectangle (x, y, width, height) and whether one is.
const double *dvwindow_rect(bool *remembered);
// Forgets it, as a new run starts without one.
void dvwindow_forget_rect();

} // namespace qor::dictview
