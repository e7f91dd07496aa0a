/*
** boxes/box_record.h
** The box record as far as the patcher reads it today: its patcher, id,
** scripting name, rectangles, flags, mark word and spool byte. A box
** class puts this record first in its instances; the rest of the box
** comes with the box layer.
*/
#pragma once

#include "qor/types.h"

#include <atomic>
#include <cstdint>

/* Bits of the spool byte. */
enum jbox_spool {
    JBOX_SPOOL_REDRAW = 1 << 0,
    JBOX_SPOOL_CONTENTS = 1 << 1,
};

struct jbox {
    object b_ob;
    object *b_patcher;
    symbol *b_id;                 /* "obj-%ld" */
    symbol *b_varname;            /* scripting name; empty when none */
    qlong b_mark;                 /* one bit per marking level */
    std::atomic<uint8_t> b_spool; /* a redraw waits; set from any thread */
    qlong b_redraws;              /* redraws done, for the views to come */
    double b_patching_rect[4];     /* "patching_rect": x, y, width, height */
    double b_presentation_rect[4]; /* "presentation_rect" */
    char b_hidden;                 /* "hidden" */
    char b_presentation;           /* "presentation" */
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
/* Asks for a redraw from any thread. */
void jbox_redraw(jbox *b);
/* Sets the scripting name, telling the patcher of the old and new one. */
void jbox_set_varname(jbox *b, symbol *name);
/* Gives the box another id. */
void jbox_set_id(jbox *b, symbol *id);

/* Makes the placeholder class ("juibogus", box); once. */
void jbox_placeholder_initclass(void);

} // extern "C"
