/*
** browser/windows/patcherbrowser.h
** The file browser window "patcherbrowser" ("box"): a slide-out beside one
** patcher view that shows one category's results. It turns the search
** text and the chosen filter tab into query dictionaries for the browser
** model, answers the result views' questions as their controller, keeps
** each category's last tab, and drops a result into the patcher it serves.
** Its builder (browser_builder.h) fills the members that link it to its
** patcher, boxes and owner.
*/
#pragma once

#include "qor/atom.h"
#include "qor/dictionary.h"
#include "qor/geometry.h"
#include "qor/types.h"

#include <string>

struct t_patcherbrowser {
    object ob;
    object *patcher;     // the window's own patcher; every box below is in it
    object *view;        // the view that shows it
    object *targetview;  // the view this browser serves: key of the open browsers
    object *label;
    object *results;
    object *filtertabs;  // null in grid mode and for owners with their own tab layout
    object *searchfield;
    object *details;
    symbol *category;    // also the command whose check mark shows the window
    symbol *searchtext;
    object *divider;
    symbol *classnamespace;
    object *listener;    // of the content index, or null
    object *viewcontrol[6]; // grid label, grid icon, grid click, list label, list icon, list click
    dictionary *resultsdict; // retained: the model's last results
    dictionary *query;       // retained: the current tab's query dictionary
    object *owner;
    dictionary *tabs;
    qlong defaulttab;
    qlong savedcount;
    atom *savedselection;
    qlong subcategory;
    qlong pendingsubcategory; // -1: none
    char shrunk;
    char viewcontrolshown;
    char popupopen;
    object *model;
    object *clickframe; // the target view the click screen was put on
};

extern "C" {

void patcherbrowser_initclass(void);

/* A bare window object: every link is for the builder to fill. */
t_patcherbrowser *patcherbrowser_new(void);

/* The open browser whose target view is the object, or null. */
t_patcherbrowser *patcherbrowser_visiblefortarget(object *target);

/* Enters and removes a window in the table of open browsers. */
void patcherbrowser_register(t_patcherbrowser *x);

/* Makes the results box (and the filter-tab list for a list without the
   owner's own tab layout) again, then lays out with the view's rect. */
void patcherbrowser_makeresultboxes(t_patcherbrowser *x);
/* Asks the owner for its filter tabs and their default. */
void patcherbrowser_readtabs(t_patcherbrowser *x);
void patcherbrowser_layout(t_patcherbrowser *x, double width, double height);

/* The selected-tab store, process-wide: the saved query dictionary of a
   category, or null (the store's). */
dictionary *patcherbrowser_savedtab(symbol *category);
void patcherbrowser_forgetsavedtabs(void);

} // extern "C"

namespace qor::browserwindow {

/* A message of one atom to a box's object, as its typed method takes it. */
void tell_symbol(object *box, const char *message, symbol *value);
void tell_long(object *box, const char *message, qlong value);

/* The key of a category in the selected-tab store. */
std::string savedtab_key(symbol *category);

/* The text handed to the documentation browser: the owner's omnistring
   and the search text joined by one space, cut at a whole character so
   that its percent-encoding fits in `most` bytes, then encoded. */
std::string openquery_page(const char *omnistring, const char *text, size_t most = 255);

/* Percent-encoding of every byte but the unreserved ones. */
std::string percent_encode(const std::string &text);

/* The creation texts of the result views, every formatted value quoted
   as an atom needs it (a font name with a space stays one atom). */
std::string resultsbox_text(symbol *classname, symbol *kind, const char *fontname, qlong multiselect,
                            const jrgba &background);
std::string filtertabs_text(const char *fontname);

} // namespace qor::browserwindow
