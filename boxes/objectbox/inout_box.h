/*
** boxes/objectbox/inout_box.h
** The inlet and outlet boxes ("inlet", "outlet", box namespace): each
** makes one inlet (outlet) on its patcher and stands for it inside; when
** the patcher sits in a box, that box gets the matching inlet (outlet).
** The two are twins: the shared parts take either record through its
** box header and the fields the twins have in common.
*/
#pragma once

#include "qor/jbox.h"
#include "qor/jgraphics.h"

struct outlet;
struct binbuf;

extern "C" {

typedef struct _jinlet {
    jbox b;
    void *inlet;        /* the patcher's inlet ("inlet") */
    object *comment;    /* string object ("comment") */
    object *boxpatcher; /* the patcher the box lives in */
    qlong index;        /* 1-based among the containing box's inlets; 0: none */
    double tricolor[4];
    char cool; /* the triangle in the theme's cool-inlet colour */
} jinlet;

typedef struct _joutlet {
    jbox b;
    struct outlet *outlet; /* the patcher's outlet ("outlet") */
    object *comment;
    object *boxpatcher;
    double tricolor[4];
    qlong index;
} joutlet;

/* The old format's pending comment words, bound to "g_inout_binlet". */
extern struct binbuf *g_inout_binlet;

void jinlet_initclass(void);
void joutlet_initclass(void);
/* Null without a box dictionary among the arguments. */
void *jinlet_new(symbol *classname, qlong argc, atom *argv);
void *joutlet_new(symbol *classname, qlong argc, atom *argv);
void jinlet_free(jinlet *x);
void joutlet_free(joutlet *x);
/* Gives the containing box its inlet (outlet), unless its extension holds
   "##noimbedinoutlets##". */
void jinlet_imbed(jinlet *x, object *containingbox);
void joutlet_imbed(joutlet *x, object *containingbox);
/* 1-based among the containing box's inlets (outlets); 0 at top level. */
qlong jinlet_getindex(jinlet *x);
qlong joutlet_getindex(joutlet *x);
/* Appends "comment" (also empty) and "index", the index recomputed. */
void jinlet_jsave(jinlet *x, struct _dictionary *d);
void joutlet_jsave(joutlet *x, struct _dictionary *d);
/* The same text for every inlet and outlet of the box; s holds 512 bytes. */
void jinlet_assist(jinlet *x, void *b, qlong m, qlong a, char *s);
void joutlet_assist(joutlet *x, void *b, qlong m, qlong a, char *s);
/* Brings the parent's window forward and tinges the containing box. */
void jinlet_mousedoubleclick(jinlet *x);
void joutlet_mousedoubleclick(joutlet *x);
/* The box's dictionary from old-format creation arguments (x, y, size),
   with the pending comment; the pending comment is used up either way. */
void jinlet_stdargs(struct _dictionary *d, symbol *selector, qlong argc, atom *argv);
/* The old format's comment line for the inlet or outlet line after it. */
void *comlet_new(symbol *selector, qlong argc, atom *argv);
void jinlet_paint(jinlet *x, object *view);
void joutlet_paint(joutlet *x, object *view);

} // extern "C"

namespace qor {

// What the twins share, given the box and its comment field.
qerr inout_comment_get(object *comment, qlong *argc, atom **argv);
void inout_comment_set(object **comment, qlong argc, atom *argv);
void inout_assist(object *comment, const char *fallback, char *s);
void inout_jsave(object *comment, qlong index, struct _dictionary *d);
void inout_dblclick(jbox *b);
// The patcher's box, when the patcher sits in one and is not being freed.
object *inout_containing_box(jbox *b);
struct InoutLook {
    double tri[6];  // the triangle's corners in the unit square
    double text_y;  // the number's rectangle top, in box widths
    const char *fallback;
};
void inout_paint(jbox *b, object *view, qlong index, const jrgba &tricolor,
                 const InoutLook &look);

} // namespace qor
