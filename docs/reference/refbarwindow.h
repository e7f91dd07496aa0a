/*
** docs/reference/refbarwindow.h
** The reference window "refbarwindow": the documentation pane of a patcher
** window's drawer. Its generated patcher "Documentation" follows the owner
** window's current tab while that window is active; for a patcher whose
** class namespace is bound to a dictionary it shows the operator list (a
** caption, a reference bar and a details area above a panel), with back
** and forward over the pages shown.
*/
#pragma once

#include "docs/reference/refbar_box.h"

#include "qor/dictionary.h"
#include "qor/types.h"

#include <deque>

// A page shown: an object name or "operators", and its reference-page
// name (may be null).
struct RefbarHistoryEntry {
    symbol *name;
    symbol *refname;
};

struct _refbarwindow {
    object ob;
    object *patcher;  // the generated patcher, owned
    object *view;     // attribute "view": the window's own view
    _refbar *bar;     // the reference bar, or null
    object *application;
    object *followed; // the owner window's current tab view
    object *holder;   // the window holding the owner view
    object *caption;  // comment box, or null
    object *panel;    // panel box, or null
    object *details;  // markup box, or null
    char dragging;
    char showdetails; // attribute "showdetails"
    symbol *currentname;
    symbol *currentrefname;
    symbol *classnamespace;
    dictionary *classinfo; // never present: no class information exists
    double layout[4];      // x, y, width, height
    std::deque<RefbarHistoryEntry> *back;    // newest first
    std::deque<RefbarHistoryEntry> *forward; // newest first
    char goingback;
    char goingforward;
    object *ownerview; // attribute "ownerpatcherview"
};

extern "C" {

void refbarwindow_initclass(void);

} // extern "C"

namespace qor {

// The steps the commands and links take, for the commands' file.
void refbarwindow_back(_refbarwindow *x);
void refbarwindow_forward(_refbarwindow *x);
void refbarwindow_showoperators(_refbarwindow *x);
void refbarwindow_makepatchercontents(_refbarwindow *x, symbol *name, symbol *refname);
void refbarwindow_resized(_refbarwindow *x);
void refbarwindow_showdoc(_refbarwindow *x, qlong argc, atom *argv);
void refbarwindow_commands_initclass(qorclass *c);

} // namespace qor
