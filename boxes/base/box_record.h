/*
** boxes/base/box_record.h
** The box record: its patcher, id, scripting name, rectangles, held
** object and text field, font, colour, hint and annotation texts, the
** one-byte flags, mark word and spool byte. A box class puts this record
** first in its instances and calls jbox_initclass for its attributes.
*/
#pragma once

#include "qor/types.h"

#include <atomic>
#include <cstdint>

/* Bits of the flag word given to jbox_initclass and jbox_new. */
enum jbox_flag {
    JBOX_DRAWFIRSTIN = 0x1,
    JBOX_NODRAWBOX = 0x2,
    JBOX_DRAWINLAST = 0x4,
    JBOX_NOGROW = 0x10,
    JBOX_GROWY = 0x20,
    JBOX_GROWBOTH = 0x40,
    JBOX_IGNORECLICK = 0x80,
    JBOX_HILITE = 0x100,
    JBOX_BACKGROUND = 0x200,
    JBOX_TEXTFIELD = 0x800,
    JBOX_MOUSEDRAGDELTA = 0x1000,
    JBOX_COLOR = 0x2000,
    JBOX_FONTATTR = 0x40000,
};

/* Values of the spool byte: the redraw waiting for the next pass. */
enum jbox_redrawstate {
    JBOX_REDRAW_NONE = 0,
    JBOX_REDRAW_CONTENTS = 1,
    JBOX_REDRAW_FULL = 2,
};

struct jbox {
    object b_ob;
    object *b_patcher;
    symbol *b_id;                  /* "obj-%ld" */
    symbol *b_varname;             /* scripting name; empty when none */
    qlong b_mark;                  /* one bit per marking level */
    std::atomic<uint8_t> b_spool;  /* a redraw waits; set from any thread */
    qlong b_redraws;               /* redraws done, for the views to come */
    double b_patching_rect[4];     /* "patching_rect": x, y, width, height */
    double b_presentation_rect[4]; /* "presentation_rect" */
    char b_hidden;                 /* "hidden" */
    char b_presentation;           /* "presentation" */
    object *b_object;              /* the held object; null: the box itself */
    qlong b_textcount;             /* an object box's saved text: its atoms */
    atom *b_textatoms;             /* owned; null when it keeps none */
    object *b_textfield;           /* made by the text layer; null without one */
    symbol *b_fontname;
    double b_fontsize;
    char b_fontface;
    char *b_hint;       /* owned; null when none */
    char *b_annotation; /* owned; null when none */
    double b_color[4];  /* "color": 1 1 1 1 at creation */
    symbol *b_prototypename;
    char b_canhilite;
    char b_background;
    char b_ignoreclick;
    char b_drawfirstin;
    char b_drawsbox;
    char b_growy;
    char b_growboth;
    char b_nogrow;
    char b_drawinlast;
    char b_mousedragdelta;
};

extern "C" {

/* Makes c a box class: the box record's attributes. */
void jbox_initclass(struct qorclass *c, qlong flags);
/* Puts the box in the loading patcher ("#P") with a new id. A box
   dictionary as the first atom gives the patcher ("#P"), the id when no
   box of the patcher has it, the rectangles, flags and scripting name. */
qerr jbox_new(jbox *b, qlong flags, qlong argc, atom *argv);
/* Announces the box's end and takes it out of its patcher. */
void jbox_free(jbox *b);
/* Redraw requests, from any thread: the whole box, its contents only, or
   the given state; a later request replaces an earlier one. Only the
   state is stored and the patcher's redraw element set, and the element
   only while a view shows the patcher. */
void jbox_redraw(jbox *b);
void jbox_redrawcontents(jbox *b);
void jbox_redraw_imp(jbox *b, qlong state);
/* Sets the scripting name, telling the patcher of the old and new one. */
void jbox_setname(jbox *b, symbol *name);
/* Gives the box another id. */
void jbox_set_id(jbox *b, symbol *id);
/* Keeps a copy of an object box's text as atoms, in place of any it kept;
   argc 0 keeps none. QERR_OUTOFMEM keeps the old text. */
qerr jbox_set_savedtext(jbox *b, qlong argc, const atom *argv);

/* Inlets of the held object (its own leftmost always counts) and its
   outlets. */
qlong jbox_numinlets(object *box);
qlong jbox_numoutlets(object *box);
/* Where inlet (or, with outlet nonzero, outlet) index sits on the box,
   relative to the top-left corner of its patching rectangle; value (when
   given) receives the look's iolet value that follows the spacing ratio.
   -1 for a null box or rect, or an index not below the count. */
qerr jbox_ioplacement(object *box, void *ignored, qlong index, struct _rect *rect, double *value,
                      qlong outlet);

/* The stacking order. Positions count from the back of the patcher's
   box list (drawn first), where background boxes keep the first places.
   Each move tells the patcher "zorder" and answers 0, or -1 when the box
   is not in its patcher's list; bringtofront, sendtoback, bringforward
   and sendbackward asked while the box list is walked run again later
   and answer 0. A null other box means sendtoback (after) or
   bringtofront (before). */
qerr jbox_bringtofront(jbox *b);
qerr jbox_sendtoback(jbox *b);
qerr jbox_bringforward(jbox *b);
qerr jbox_sendbackward(jbox *b);
qerr jbox_orderafter(jbox *b, jbox *other);
qerr jbox_orderbefore(jbox *b, jbox *other);
qerr jbox_orderincrement(jbox *b);
qerr jbox_orderdecrement(jbox *b);
char jbox_canmoveforward(jbox *b);
char jbox_canmovebackward(jbox *b);
/* A changed flag sends the box to the back of its new group and tells the
   patcher "background". */
qerr jbox_setbackground(jbox *b, char flag);
/* The order messages of a box class. */
void jbox_order_initclass(struct qorclass *c);
/* Asks for a full redraw of b when it is another box of other's class;
   the second does so for every box of the patcher, unless it is being
   freed. */
void jbox_redrawifpeer(jbox *b, jbox *other);
void jbox_redrawpeers(jbox *b);

/* Makes the placeholder class ("juibogus", box); once. */
void jbox_placeholder_initclass(void);

} // extern "C"
