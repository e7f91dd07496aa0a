/*
** dataview/inspector/singleinspector.h
** An inspector window given to one object, its client: the preferences,
** the object defaults, the interface colours and similar objects show
** their attributes this way. There is one window per client; asking again
** shows it. Main thread only. Internal to the program.
**
** What the single inspector asks of its client, each only when answered:
**   "inspector_rect"       (qrect *)               preset to zeros; a 0 field
**                                                  takes 100, 100, 300, 400
**   "inspector_toolbarid"  (symbol **)             the toolbar id
**   "inspector_editor"     (object *box)           adjusts the new inspector box
**   "inspector_clueclass"  (symbol **)             the value cells' clue class
**   "inspector_title"      (symbol **)             the window title
**   "inspector_getcommontabname"         (symbol **)  the common tab's name
**   "inspector_getcommontabfiltermethod" (method *)   the common tab's filter,
**        a `singleinspector_clientfilter`: the lower folders that answer
**        cannot see the inspector's own row types
**   "inspector_fontattr"   (symbol **name, symbol **size, symbol **face)
**   "addattr_enable" () -> qlong, "removeattr_enable" (symbol *) -> qlong,
**   "command_enable" (symbol *command, symbol *row) -> qlong
**   "addattr", "removeattr" and every forwarded command: typed, with a
**   result atom (see singleinspector_commands.cpp)
** Values and rectangles are the types the inspector window takes (qrect,
** double, symbol *); the font face is a char as the font panel keeps it.
*/
#pragma once

#include "dataview/inspector/jinspector.h"

#include "qor/types.h"

/* A client's common-tab filter: the inspected object and the row's
   attribute object; 1 when the row shows. */
typedef qlong (*singleinspector_clientfilter)(object *inspectee, object *attr);

struct singleinspector {
    object ob;
    void *obex;             /* the font panel client attributes live here */
    object *client;         /* "inspectee"; attached both ways */
    object *patcher;        /* "inspector_patcher"; owned */
    object *view;           /* the window patcher's first view; attached to */
    jinspector *box;        /* tells this object of its changes */
    object *tab;            /* attached to */
    object *line;
    symbol *category;       /* the view name last chosen on the tab bar */
    objectlist *inspectees; /* the client; owned */
    qlong tabheight;
    char canshowattrs;
    symbol *commonname;     /* the client's answers, asked once */
    method clientfilter;
    symbol *fontattr[3];    /* name, size, face attributes of the client; null: none */
    double lastrect[4];     /* the window where it was last laid out */
};

/* Makes "singleinspector" (once); jinspector_initclass calls it. */
void singleinspector_initclass(void);
/* The client's single inspector, made and shown when missing, shown
   again when it exists. Null without a client. */
singleinspector *singleinspector_new(object *client);
/* The client's single inspector, or null. */
singleinspector *singleinspector_find(object *client);
/* Where a client's window opens again after closing: 1 with the four
   values (x, y, width, height), 0 when none is kept. */
qlong singleinspector_savedrect(object *client, double rect[4]);

/* Commands, their enablers and the messages that run them
   (singleinspector_commands.cpp). */
void singleinspector_commands(struct qorclass *c);
/* The selected row of the box, or null. */
attreditor *singleinspector_selected(singleinspector *x);
