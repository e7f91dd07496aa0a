/*
** dataview/console/searchrow.h
** A console search row, "searchrow" (namespace "nobox"): one filter line
** "<criterion> is <value>" above the console viewer, with a minus button
** that removes it and a plus button that adds another below it. Its
** visible parts are ordinary boxes of the console patcher ("comment",
** "clickscreen", "svgcolor", "panel", "live.line"). The controller keeps
** the rows, lays them out and turns their values into the viewer's
** filters. Main thread only.
*/
#pragma once

#include "qor/jpopupmenu.h"
#include "qor/types.h"

#include <vector>

/* The criterion: what a row's value names. */
enum {
    SEARCHROW_CLASS = 1,   /* value: a class-name symbol */
    SEARCHROW_PATCHER = 2, /* value: a patcher object */
    SEARCHROW_OBJECT = 3,  /* value: a poster object */
};

/* Height of a row, and of each step down the list. */
#define SEARCHROW_HEIGHT 30

struct _searchrow {
    object ob;
    object *criterionlabel;  // "comment": the criterion and an arrow
    object *criterionscreen; // "clickscreen" over it, listened to by the row
    object *islabel;         // "comment": "is"
    object *valuelabel;      // "comment": the value and an arrow
    object *valuescreen;     // "clickscreen" over it
    object *minusicon;       // "svgcolor" "minus.svg"
    object *minusscreen;     // "clickscreen" over it
    object *plusicon;        // "svgcolor" "plus.svg"
    object *plusscreen;      // "clickscreen" over it
    object *background;      // "panel" behind the row
    object *separator;       // "live.line" along the bottom edge
    long criterion;          // SEARCHROW_CLASS at creation
    atom value;              // the long -1 for "Any", a symbol or an object
    symbol *valuename;       // what the label showed for an object value, kept
                             // for when the object is gone
    char thispatcher;        // the value is "(this patcher)": it follows the
                             // active patcher
    object *controller;      // the console window controller owning the row
    _searchrow *next;        // the row below, in the controller's list
};
typedef struct _searchrow searchrow;

extern "C" {

void searchrow_initclass(void);
/* A row of criterion Class and value "Any", its boxes made in the
   controller's console patcher; null when the class cannot be made. */
searchrow *searchrow_new(object *controller);
/* The class's free: nothing. The controller frees the boxes first. */
void searchrow_free(searchrow *x);
void searchrow_makeobjects(searchrow *x);
/* Deletes all eleven boxes from the console patcher. */
void searchrow_freeobjects(searchrow *x);
/* Tells the controller "searchchanged" and shows criterion and value. */
void searchrow_update(searchrow *x);
/* Places the row's boxes at its place in the controller's list. */
void searchrow_resized(searchrow *x);
/* x 0, y 30 times the row's index, the console view's width, height 30. */
void searchrow_makerect(searchrow *x, qrect *r);
/* "Class", "Patcher" or "Object", translated; "" for another number. */
const char *searchrow_criteriatostring(long criterion);
/* Sets criterion and value as a menu choice would (no update). */
void searchrow_setvalue(searchrow *x, long criterion, const atom *value, char thispatcher);
/* The value menu for the row's criterion: "Any" (id 1), then one item
   per entry from id 2, whose values fill `values` in the same order.
   activepatcher (may be null) comes first for Patcher as "(this
   patcher)". The caller destroys the menu. */
t_jpopupmenu *searchrow_createvaluemenu(searchrow *x, object *activepatcher, std::vector<atom> &values);
/* The click screens' presses and releases (screen, view, modifiers,
   point). */
void searchrow_clickscreen_mousedown(searchrow *x, object *screen, object *view, qlong modifiers,
                                     double px, double py);
void searchrow_clickscreen_mouseup(searchrow *x, object *screen, object *view, qlong modifiers,
                                   double px, double py);

} // extern "C"

namespace qor {

/* The nine widths of a row's parts (criterion, gap, "is", gap, value,
   gap, minus, gap, plus) shared out over a row of that width. */
void searchrow_widths(double rowwidth, double widths[9]);

} // namespace qor
