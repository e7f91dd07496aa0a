/*
** objects/chooser/chooser.h
** The "chooser" box: a one-column list of text items shown by a data view,
** filled by messages or from a folder or the content index, whose selected
** item goes out of its outlets. The record and what its files share.
**
** The item list is read and changed under the box's mutex: messages may
** come on the scheduler thread while the data view paints and asks for
** cells on the main thread.
*/
#pragma once

#include "qor/clock.h"
#include "qor/jbox.h"
#include "qor/jdataview.h"
#include "qor/linklist.h"
#include "qor/qelem.h"
#include "qor/systhread.h"
#include "qor/types.h"

#include <cstdint>
#include <string>

namespace qor::chooser {

inline constexpr qlong kMaxTypes = 64;
inline constexpr qlong kMaxSelected = 1024;

// The outlets, left to right.
enum Outlet { kIndex = 0, kItem, kDoubleIndex, kDoubleItem, kPreview, kDump, kOutlets };

// What the item output does with the prefix folder.
enum PrefixMode { kConcatenate = 0, kPrepend = 1, kIgnore = 2 };

struct Chooser {
    jbox b;
    char useselectioncolor;
    void *outlets[kOutlets];
    t_jdataview *dv;
    linklist *items; // "string" objects, one an item
    qlong margin;    // as set; 0: automatic
    qlong effectivemargin;
    qlong headerheight;
    symbol *headerlabel;
    char enabledrag;
    qlong selected;
    char selecting; // set while the box itself selects a row
    char measuremargin;
    char autopopulate, showdotfiles, factorycontent;
    symbol *prefix;
    qlong prefixmode;
    symbol *collection;
    int16_t prefixpath;
    qlong depth;
    uint32_t types[kMaxTypes];
    qlong ntypes;
    symbol *filekind;
    symbol *filtertext;
    // the preview
    char preview;
    char playing;
    char playerkind;
    double progress;
    qlong previewrow;
    object *player;
    qorclock *previewclock;
    qelem *previewqelem;
    symbol *loadmessage;
    double lastrowheight;

    char multiselect;
    systhread_mutex mutex;
    char selectedclick;
    double lastselection;
    // the colours
    jrgba bgcolor, stripecolor, textcolor, selectioncolor;
};

// ---- items (chooser_items.cpp) ----
// The atoms as an item's text (atom_gettext, symbols as they are).
std::string text_of(qlong argc, const atom *argv);
qlong item_count(Chooser *x);
// The item's text, or false when the index names none. Locks the mutex.
bool item_text(Chooser *x, qlong index, std::string &text);
// The same with the mutex already held.
bool item_text_locked(Chooser *x, qlong index, std::string &text);
void append_item(Chooser *x, const char *text);
void clear_items(Chooser *x);
// The views' rows made again, later on the main thread.
void update_views(Chooser *x);
void add_item_methods(qorclass *c);
// The "items" attribute: items joined by comma atoms, "<empty>" for none.
qerr items_get(Chooser *x, void *attr, qlong *argc, atom **argv);
qerr items_set(Chooser *x, void *attr, qlong argc, atom *argv);

// ---- selection and output (chooser_output.cpp) ----
// Selects the index; false when it names no item.
bool doset(Chooser *x, qlong index);
void out(Chooser *x, qlong index, bool doubleclick);
// A selection the user made in the data view (row reference given).
void doselected(Chooser *x, t_rowref row, bool doubleclick);
// The full path name of the item in the prefix folder (its text when that
// cannot be named).
std::string full_path(Chooser *x, const std::string &item);
void add_output_methods(qorclass *c);

// ---- attributes (chooser_attributes.cpp) ----
void add_attributes(qorclass *c);
// Row height and the effective margin from the box's font.
void adjust_rowheight(Chooser *x);
qlong automatic_margin(Chooser *x, double fontheight);
double font_height(Chooser *x);

// ---- population (chooser_populate.cpp) ----
// Fills the list from the folder or the index; the number of items added.
qlong dopopulate(Chooser *x, bool report);
// Whether a name passes the filter text.
bool passes_filter(const char *filter, const char *name);
// The query text for the content index, or empty when none can be made.
std::string index_query(symbol *key, symbol *value, bool factory);

// ---- painting and the client answers (chooser_view.cpp) ----
void add_view_methods(qorclass *c);

// ---- the preview (chooser_preview.cpp) ----
void preview_init(Chooser *x);
void preview_free(Chooser *x);
void add_preview_methods(qorclass *c);
void preview_notify(Chooser *x, symbol *msg, void *sender);

// ---- drag items (chooserdrag.cpp) ----
object *chooserdrag_new(qlong index, Chooser *x);
void chooserdrag_initclass();

symbol *list_column();
qorclass *chooser_class();

} // namespace qor::chooser

extern "C" void chooser_initclass(void);
