/*
** dataview/console/qorviewerbox.h
** The console viewer box, "qorviewerbox": the box of the console patcher
** that shows the console rows through an event viewer, carries the
** console's colours (linked to the theme), answers the viewer's colour and
** click messages and keeps the filters the controller sets. Colours are
** jrgba, as every colour attribute of a box. Main thread only.
*/
#pragma once

#include "boxes/base/box_record.h"
#include "dataview/console/postrow.h"
#include "qor/jgraphics.h"

#include <vector>

struct _qorwindow;

namespace qor {
class QorWindowEventViewerModel;
class EventViewerComponent;
} // namespace qor

struct _qorviewerbox {
    jbox b;
    jrgba bgcolor, stripe2, errorbg1, errorbg2, warntext, bugtext, warnbg1, warnbg2, selectionbg,
        posttext, postobject, hilitetext, errortext;
    qor::QorWindowEventViewerModel *model;
    qor::EventViewerComponent *component;
    _qorwindow *console;
    object *controller;
    object *tinged;
    void *tingehandle;
    double fontsize;
    symbol *fontname;
    char focused;
};
typedef struct _qorviewerbox qorviewerbox;

extern "C" {

void qorviewerbox_initclass(void);

/* The controller's entries; the selection ones answer nothing while the
   box has no component. */
void qorviewerbox_setfont(qorviewerbox *x, symbol *name, double size);
void qorviewerbox_refresh(qorviewerbox *x);
Postrow *qorviewerbox_firstselected(qorviewerbox *x);
long qorviewerbox_numselectedrows(qorviewerbox *x);
void qorviewerbox_selectallrows(qorviewerbox *x);
void qorviewerbox_deleteselectedrows(qorviewerbox *x);
/* The text form of the selected rows; a block the caller frees with
   sysmem_freeptr, or null when nothing is selected. */
char *qorviewerbox_getselectedtext(qorviewerbox *x);
/* The tinge shown while the pointer is over a row of the object. */
void qorviewerbox_tinge(qorviewerbox *x, object *ob);
/* The context menu of a row (null: none) at a point on the screen. */
void qorviewerbox_contextmenu(qorviewerbox *x, Postrow *row, long x_screen, long y_screen);

} // extern "C"

namespace qor {

/* The selected rows in ascending order. */
std::vector<Postrow *> qorviewerbox_makeselectedarray(qorviewerbox *x);
/* The filtered rows whose live poster is the object, in list order. */
std::vector<Postrow *> qorviewerbox_selectbyreferent(qorviewerbox *x, object *ob);
/* The rows the viewer shows after filtering. */
std::vector<Postrow *> qorviewerbox_shownrows(qorviewerbox *x);

} // namespace qor
