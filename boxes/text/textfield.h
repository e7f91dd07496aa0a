/*
** boxes/text/textfield.h
** The text field ("textfield", nobox): the text a box shows, its colour,
** margins and editing options, its layout for painting, its measurement
** with a one-entry cache, and fitting its box to the text while the user
** types. Every box made with JBOX_TEXTFIELD owns one (jbox_new makes it,
** jbox_ready readies it, jbox_free frees it).
**
** Types follow the box base: counts and flags passed to methods are qlong,
** sizes double, line counts qlong (as jbox_reline reads them), colours
** four doubles. The owner's "gettextdisplaycolor" method, when it has
** one, is called as (box, jrgba *out).
*/
#pragma once

#include "qor/jgraphics.h"
#include "qor/types.h"

/* The text-field record. */
typedef struct _textfield {
    object ob;
    object *owner;         /* the box; "owner", read-only from outside */
    char *text;            /* UTF-8, terminated; never null while the field lives */
    qlong capacity;        /* bytes the buffer holds without the terminating zero */
    double textcolor[4];   /* 0 0 0 1 at creation */
    double textmargins[4]; /* left, top, right, bottom: 4 3 4 3 at creation */
    double emwidth, emheight;
    symbol *emptytext;     /* shown while the text is empty */
    object *editview;      /* the view editing the text; null otherwise */
    t_jfont *cachedfont;   /* owned; null while the cache is invalid */
    qlong cachedwhitespace;
    double cachedwrapwidth;
    double cachedwidth, cachedheight;
    qlong cachedlines;
    double cachedminwidth, cachedminheight;
    char editwhenunlocked;
    char editonclick;
    char selectallonedit;
    char noactivate;
    char readonly;
    char wordwrap;
    char useellipsis;
    char autoscroll;
    char wantsreturn;
    char wantstab;
    char autofixwidth;
    char isediting;
    char underline;
    char dontsave;
    char visible;
    char ready;
    char justification; /* toolkit bits: 1 left, 2 right, 4 centred */
    char ownertextcolor;
} t_textfield;

/* The widest the measurement wraps at when "wordwrap" is off, and the
   growth limit while no view can tell its visible edge. */
#define TEXTFIELD_NOLIMIT 1000000000.0

extern "C" {

/* Makes the class; once. */
void textfield_initclass(void);
/* argv[0]: the owner (an object atom), a box: the field reads its record
   (patcher, state, presentation); argv[1], optional: a dictionary
   whose "text" string becomes the text. Null, with an error, without an
   owner or text buffer. */
void *textfield_new(symbol *name, qlong argc, atom *argv);
void textfield_free(t_textfield *x);

/* Text. 0 on success; -1 for a missing field or text; settext answers -4
   and appendtext/prependtext -1 when the buffer cannot grow, the old
   text kept. */
qerr textfield_settext(t_textfield *x, const char *text);
qerr textfield_appendtext(t_textfield *x, const char *text);
qerr textfield_prependtext(t_textfield *x, const char *text);
/* The buffer itself, to write within the capacity (then "textchanged"). */
qerr textfield_gettextptr(t_textfield *x, char **text, qlong *capacity);
const char *textfield_getptr(t_textfield *x);
/* In an unlocked view, the owner's "frozen_text" (the text as written)
   when it has one. */
const char *textfield_getptr_forview(t_textfield *x, object *view);
void textfield_seteditview(t_textfield *x, object *view);
/* Fits the box to a changed text and tells the patcher and the owner. */
void textfield_notifytextchanged(t_textfield *x);
void *textfield_notify(t_textfield *x, symbol *s, symbol *msg, void *sender, void *data);
/* Drops the measurement cache. */
void textfield_invalidatecache(t_textfield *x);

/* Fonts, layout, painting and measurement. */
t_jfont *textfield_createfont(t_textfield *x);
qerr textfield_newtextlayout(t_textfield *x, object *view, t_jtextlayout **layout);
void textfield_paint(t_textfield *x, object *view);
/* width and height must be given: in, the wrap limit and the height; out,
   what the text needs with the margins. The other outputs may be null. */
void textfield_getlayoutinfo(t_textfield *x, qlong includewhitespace, double *width,
                             double *height, qlong *lines, double *minwidth, double *minheight);
void textfield_appendtodictionary(t_textfield *x, dictionary *d);

/* Fits the owner's "patching_rect" or "presentation_rect" to the text
   between a least and a most width; the answer of setting the rectangle. */
qerr textfield_sizeboxtofittext(t_textfield *x, symbol *which, double least, double most);
/* How wide the box may grow in the view before it passes 5 units short
   of the view's visible right edge; TEXTFIELD_NOLIMIT when the view does
   not tell its visible rectangle. */
double textfield_onscreenwidthlimit(object *box, object *view);
/* How wide a box must be to show its text on one line, margins included,
   as its text field lays it out; 0 for a box without a text field. */
double textfield_onelinewidth(object *box);

} // extern "C"

namespace qor {

/* The editing options of a box whose text the user types, as an object
   box's or a message box's: edited in an unlocked view (a click alone
   does not start it), the box as wide as the text, Return ends the
   typing. */
void textfield_typedasbox(object *field);

} // namespace qor
