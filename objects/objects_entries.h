/*
** objects/objects_entries.h
** The entries of this folder that start-up, shut-down and the boot of
** lower folders reach: its _init, _initclass and _shutdown functions.
*/
#pragma once

#include "qor/class.h"

extern "C" {

/* The built-in object classes. "key" and "keyup" are also start-up steps
   of their own; the rest are made together by objects_initclasses. */
void obj2_init();
void menubar_initclass();
void loadbang_initclass();
void send_initclass();
void receive_initclass();
void value_initclass();
/* The console's "print" object (objects/console/print.cpp). */
void print_initclass();
void abs_initclass();
void accum_initclass();
void active_initclass();
void bag_initclass();
void bangbang_initclass();
void change_initclass();
void closebang_initclass();
void error_initclass();
void expr_initclass();
void freebang_initclass();
void savebang_initclass();
void gate_initclass();
void grab_initclass();
void if_initclass();
void int_initclass();
void key_initclass();
void keyup_initclass();
void pack_initclass();
void pcontrol_initclass();
void unpack_initclass();
void trigger_initclass();
void thispatcher_initclass();
/* "route" makes "messfilt" with it (objects/routing/messfilt.cpp). */
void route_initclass();
void messfilt_initclass();
void switch_initclass();
void stripnote_initclass();
void random_initclass();
void select_initclass();
/* The "setclock" box (objects/control/setclock.cpp); setclock_new is its
   creation name, which makes the class on first use. */
void setclock_initclass();
void *setclock_new(symbol *s, qlong argc, atom *argv);
/* The "colorwell" box (objects/widgets/colorwell.cpp). */
void colorwell_initclass(void);
/* The "comment" box generated windows and the colour pop-up place, and the
   least "slider", made only while no class of that name exists. */
void comment_initclass(void);
void slider_initclass(void);
/* The "panel" box (objects/widgets/panel.cpp): a filled, outlined
   rectangle behind rows of a generated window; and the boxes the
   documentation windows place: "textbutton", "rslider", "live.button".
   Each is made only while no class of that name exists. */
void panel_initclass(void);
void textbutton_initclass(void);
void rslider_initclass(void);
void live_button_initclass(void);
/* The least "radiogroup", made only while no class of that name exists. */
void radiogroup_initclass(void);
/* The "imovie" box over the platform's movie layer, made only while no
   class of that name exists. */
void imovie_initclass(void);
/* The stand-in "tab" and "live.line" boxes the inspector window places,
   made only while no class of that name exists. */
void tab_initclass(void);
void live_line_initclass(void);
void objects_initclasses();
/* The interface box classes ("dict.view", "dvwindow" and the boxes of
   objects/widgets/), a start-up step of their own after the patcher
   interface's. */
void objects_interfaceclasses();

/* The interface boxes of objects/widgets/. */
void closebutton_initclass(void);
void playcircle_initclass(void);
void svgcolor_initclass(void);
void calendargrid_initclass(void);

/* The dictionary box class, made by the object system's boot. */
void dictobj_initclass();

/* The legacy "qnew" class behind "#N": never found ready-made (null),
   and one object of it made with its creation routine. Its names are the
   rows of the creation table (objects/registry/creation_table.cpp). */
qorclass *qnew_getclass();
object *qnew_make();
/* Hands the creation table's rows to the object system's creation list. */
void creation_table_install();
/* The "opened" object, made through the creation table's "opened" row: a
   file type (every type when empty) and a patcher file to open (none
   when empty) (objects/events/opened.cpp). */
void *opened_new(symbol *type, symbol *file);

/* Rows of the creation table for old documents' names: "f" and "float"
   (objects/storage/float.cpp, a class installed by its first instance),
   "stripnote" (objects/storage/stripnote.cpp), "select" and "sel"
   (objects/routing/select.cpp). */
void *float_qnew(double value);
void *stripnote_qnew();
/* "unpack" (objects/lists/unpack.cpp), and "swap" and "fswap", one class
   of the older interface installed by its first instance, the name
   choosing the type of the left value (objects/lists/swap.cpp). */
void *unpack_qnew(symbol *s, qlong argc, atom *argv);
void *swap_qnew(symbol *s, qlong argc, atom *argv);
void *select_qnew(symbol *s, qlong argc, atom *argv);

} // extern "C"
