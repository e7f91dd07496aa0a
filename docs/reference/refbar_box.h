/*
** docs/reference/refbar_box.h
** The reference bar "refbar": named items in collapsible categories, each
** row a bold name and a one-line description, narrowed by a contains or
** starts-with filter. Categories arrive only with "dictionary_categories";
** every view of the box shows a list component of its own, forgotten when
** the view goes.
*/
#pragma once

#include "browser/catalog/objectinfo.h"

#include "qor/hashtab.h"
#include "qor/jbox.h"
#include "qor/linklist.h"
#include "qor/types.h"

#include <vector>

class refbarComponent;

// One category: a section of the list.
struct _catinfo {
    symbol *name;
    symbol *label; // the key's text in the interface language
    long visiblecount;
    // The browser's item records ("obc_objectinfo"), so that a drag out of
    // the bar carries what the category lists' drags carry; owned.
    std::vector<_objectinfo *> *items; // in the dictionary's order
    // The positions of the visible items, rebuilt by every filter, so that
    // a row is found without a walk of the items before it.
    std::vector<size_t> *shown;
    char open;
    char showsall;
};

// A view showing the bar and the component made for it.
struct RefbarView {
    object *view;
    refbarComponent *component; // the view's box component deletes it
};

constexpr size_t REFBAR_FILTER_CHARS = 64;

struct _refbar {
    jbox b;
    std::vector<RefbarView> *views;
    char contains[REFBAR_FILTER_CHARS];
    char startswith[REFBAR_FILTER_CHARS];
    symbol *selectedname;
    symbol *fontname;
    double scrollpos;
    symbol *objectname;
    symbol *classnamespace;
    _catinfo **categories; // display order
    long categorycount;
    hashtab *categorytable; // name -> _catinfo, entries not owned
    atom selecteditem[2];   // category name, item name
};

extern "C" {

void refbar_initclass(void);

} // extern "C"

namespace qor {

// Replaces every category with those of the dictionary (category key to
// a dictionary of item keys, each to "displayname" and "digest").
void refbar_dictionary_categories(_refbar *x, dictionary *d);
// The filters: visibility of every item, then every view's list again.
void refbar_filter_contains(_refbar *x, symbol *text);
void refbar_filter_startswith(_refbar *x, symbol *text);
// The item of visible row `row` of a category, or null.
_objectinfo *refbar_item_at(_catinfo *c, int row);
// A row was selected: "selectedname", then "selecteditem" through its
// setter, so that attached objects hear it.
void refbar_select(_refbar *x, _catinfo *c, int row);
// The view methods: a component for each new view, forgotten with it.
void refbar_addviewmethods(qorclass *c);
void refbar_refresh_views(_refbar *x);

} // namespace qor
