/*
** qor/jbox.h
** The box record that every box class puts first in its instances, the
** flag word its class set-up and its constructor share, the life cycle
** entries (class set-up, construction, readiness, notification, freeing,
** redraw requests), and the box accessors: what other subsystems and
** external objects read and set of a box. Each accessor reads or writes
** one named attribute through the attribute layer, so a set runs that
** attribute's own setter and its "attr_modified" notification, and adds
** none of its own. A getter of something the box lacks answers 0, null or
** the empty symbol; a setter answers the attribute layer's error.
** Rectangles, points and sizes are doubles in canvas units; flags are one
** byte, 0 or 1. Rectangles in the record are four doubles (x, y, width,
** height) in the order of the qrect record, as the patch line record
** keeps its points; the box text is an atom buffer of qor/binbuf.h.
*/
#ifndef QOR_JBOX_H
#define QOR_JBOX_H

#include "qor/binbuf.h"
#include "qor/geometry.h"
#include "qor/jgraphics.h"
#include "qor/systhread.h"

QOR_BEGIN_DECLS

/* Bits of the flag word a box class passes both to jbox_initclass and to
   jbox_new. Bits not named here mean nothing to the box base. */
enum jbox_flag {
    JBOX_DRAWFIRSTIN = 0x1,                /* the held object's leftmost inlet is inlet 0 */
    JBOX_NODRAWBOX = 0x2,                  /* no drawn border */
    JBOX_DRAWINLAST = 0x4,                 /* inlets drawn after the box */
    JBOX_NOGROW = 0x10,                    /* cannot be resized */
    JBOX_GROWY = 0x20,                     /* resized vertically too */
    JBOX_GROWBOTH = 0x40,                  /* keeps the size given, text or not */
    JBOX_IGNORECLICK = 0x80,               /* clicks go through; "ignoreclick" fixed at 1 */
    JBOX_HILITE = 0x100,                   /* takes keyboard focus */
    JBOX_BACKGROUND = 0x200,               /* starts in the background layer */
    JBOX_TEXTFIELD = 0x800,                /* a text field, font attributes, text methods */
    JBOX_MOUSEDRAGDELTA = 0x1000,          /* drags reported as deltas */
    JBOX_COLOR = 0x2000,                   /* the "color" attribute */
    JBOX_BINBUF = 0x4000,                  /* keeps its text as atoms ("boxatoms") */
    JBOX_DRAWFRAMELOCKED = 0x8000,         /* inlet and outlet frame drawn when locked */
    JBOX_DRAWBACKGROUND = 0x10000,         /* the view fills the background */
    JBOX_FONTATTR = 0x40000,               /* font attributes without a text field */
    JBOX_FIXWIDTH = 0x80000,               /* the "bfixwidth" message */
    JBOX_TEXTJUSTIFICATIONATTR = 0x200000, /* the "textjustification" attribute */
    JBOX_LEGACYCOLOR = 0x400000,           /* the old "color" message */
    JBOX_BOXVIEW = 0x800000,               /* shows a contained patcher view */
    JBOX_MULTITOUCH = 0x4000000            /* the class takes multitouch events */
};

/* The pending redraw request of b_redrawstate; a later request replaces
   an earlier one. */
enum jbox_redrawstate {
    JBOX_REDRAWSTATE_NONE = 0,
    JBOX_REDRAWSTATE_CONTENTS = 1, /* the contents only */
    JBOX_REDRAWSTATE_FULL = 2
};

/* Bits of b_boxstate. */
enum jbox_boxstate {
    JBOX_STATE_READY = 0x1,     /* jbox_ready has run */
    JBOX_STATE_DEFERRED = 0x2,  /* text layout waits for a visible view */
    JBOX_STATE_VALIDATING = 0x4 /* the rectangles are being re-applied */
};

/* The box record. b_ob and b_obex make the object header: the header's
   inlet and outlet words start the box's inlet and outlet chains, and
   b_obex is the class's extension word (jbox_initclass points the class
   at it). The fields up to b_dropview are the box's own; after them come
   what this system adds. One-byte flags are 0 or 1. */
struct _jbox {
    object b_ob;
    void *b_obex;
    object *b_patcher;             /* set once by jbox_new */
    double b_patching_rect[4];     /* "patching_rect": x, y, width, height */
    double b_presentation_rect[4]; /* all 0 while not in presentation */
    symbol *b_varname;             /* scripting name; empty when none */
    symbol *b_id;                  /* unique in the patcher; empty until jbox_new */
    object *b_object;              /* the held object; null: the box itself */
    object *b_textfield;           /* made with JBOX_TEXTFIELD; else null */
    symbol *b_fontname;
    double b_fontsize;
    char *b_hint;          /* owned; null when none */
    double b_color[4];     /* "color": 1 1 1 1 at creation */
    atombuf *b_boxatoms;   /* the box text; made with JBOX_BINBUF, else null */
    uint8_t b_redrawstate; /* a jbox_redrawstate; read and written atomically */
    char b_hidden;         /* "Hide on Lock" */
    char b_canhilite;
    char b_background;
    char b_ignoreclick;
    char b_bogus; /* stands for a box whose class cannot be made */
    char b_drawfirstin;
    char b_drawsbox; /* 0: border size 0 */
    char b_growy;
    char b_growboth;
    char b_nogrow;
    char b_drawinlast;
    char b_paintoverchildren;
    char b_mousedragdelta;
    char b_presentation;
    char b_drawframelocked;
    char b_draghilite;
    char b_drawsbackground;
    char b_fontface;    /* 0 regular, 1 bold, 2 italic, 3 bold italic */
    char *b_annotation; /* owned; null when none */
    char b_opaque;
    char b_useimagebuffer; /* 1 at creation */
    char b_editactive;
    symbol *b_prototypename;  /* empty when none */
    char b_newobjtext;        /* the text follows the object-box rules */
    uint8_t b_boxstate;       /* jbox_boxstate bits */
    char b_textjustification; /* 0 left, 1 center, 2 right */
    object *b_dropview;       /* the view a drop comes from, during "dragdrop" */

    qlong b_mark;      /* the patcher's marking levels, one bit each */
    qlong b_redraws;   /* redraw requests taken by the patcher's passes */
    qlong b_textcount; /* an object box's saved text: its atoms */
    atom *b_textatoms; /* owned; null when it keeps none */
};
typedef struct _jbox jbox;

/* Makes c a box class: the box attributes and methods that the flags
   ask for. Call it in the class set-up, before class_register. */
QOR_API void jbox_initclass(struct qorclass *c, qlong flags);
/* Constructs the box b (allocated by the object system, zeroed past the
   header) with the same flags its class passed to jbox_initclass. For a
   class built from a dictionary (class_set_dictionary_constructor)
   argv[0] is the box dictionary and its "#P" the patcher; otherwise
   argv[0] is the patcher and argv[1], when given, the box dictionary.
   QERR_NONE, or an error when there is no patcher: then the box is in no
   patcher, registry or count, and the constructor must fail. */
QOR_API qerr jbox_new(jbox *b, qlong flags, qlong argc, atom *argv);
/* Ends construction, once the class has applied its own attributes. */
QOR_API void jbox_ready(jbox *b);
/* The first call of a box class's free routine. */
QOR_API void jbox_free(jbox *b);
/* Asks for a full redraw; from any thread. */
QOR_API void jbox_redraw(jbox *b);
/* Asks for a redraw of the contents only; from any thread. A later
   request replaces an earlier one. */
QOR_API void jbox_redrawcontents(jbox *b);
/* A box class's "notify" handler passes its arguments on; only the box's
   own notifications act. Answers null. */
QOR_API void *jbox_notify(jbox *b, symbol *s, symbol *msg, void *sender, void *data);
/* For a document older than the modern look, writes into the box
   dictionary d the class's older default of each attribute the
   dictionary lacks (all of them with force, else only when d names an
   attribute that has one). Call it before the attributes are applied. */
QOR_API void jbox_processlegacydefaults(jbox *b, dictionary *d, qlong force);
/* Re-applies both rectangles through every size rule, unless text layout
   waits for a visible view; after construction and font changes. */
QOR_API void jbox_validaterects(jbox *b);
/* The box's inlet at index: 0 is the held object itself while its
   leftmost inlet is drawn first, the rest its inlets in order; null past
   the end. The box is an object, as the patcher's queries pass it. */
QOR_API void *jbox_getinlet(object *box, qlong index);
/* The box's outlet at index in its outlet chain; null past the end or for
   a null box. */
QOR_API struct outlet *jbox_getoutlet(object *box, qlong index);

/* The text field shows the box text buffer: read directly, under the
   mutex, or (lock nonzero) without one inside the timer region of the
   box's scheduler. */
QOR_API void jbox_updatetextfield(jbox *b);
QOR_API void jbox_updatetextfield_lockmutex(jbox *b, systhread_mutex mutex);
QOR_API void jbox_updatetextfield_safe(jbox *b, qlong lock);
/* Tell the patcher "showcaption" or "hidecaption"; send it "grabfocus"
   with the box. */
QOR_API void jbox_show_caption(jbox *b);
QOR_API void jbox_hide_caption(jbox *b);
QOR_API void jbox_grabfocus(jbox *b);

/* Box layers: an offscreen image a box paints once and copies into a
   view on every later paint until it is declared stale; one per view,
   box and layer name. start answers a context to paint the layer into,
   in canvas units, or null when its image is still current, when an
   argument is null or the view shows no such box; a width or height of 0
   takes the box's in that view. end closes that context; paint draws the
   image at (x, y) in the view's current context: 0, or -1 when an
   argument is null, the layer, its context or its image is missing.
   invalidate marks stale, and remove removes, the named layer (every
   layer of the box when name is null) in the view, or in every view of
   the box's patcher when view is null. */
QOR_API t_jgraphics *jbox_start_layer(object *box, object *view, symbol *name, double width,
                                      double height);
QOR_API qerr jbox_end_layer(object *box, object *view, symbol *name);
QOR_API qerr jbox_paint_layer(object *box, object *view, symbol *name, double x, double y);
QOR_API void *jbox_invalidate_layer(object *box, object *view, symbol *name);
QOR_API void *jbox_remove_layer(object *box, object *view, symbol *name);

/* The rectangles of the patching and the presentation view. The
   presentation ones read as the patching ones while the box is not in
   presentation. A size set needs exactly two values. */
QOR_API qerr jbox_get_patching_rect(object *box, qrect *rect);
QOR_API qerr jbox_set_patching_rect(object *box, const qrect *rect);
QOR_API qerr jbox_get_presentation_rect(object *box, qrect *rect);
QOR_API qerr jbox_set_presentation_rect(object *box, const qrect *rect);
QOR_API qerr jbox_get_patching_position(object *box, qpt *pos);
QOR_API qerr jbox_set_patching_position(object *box, const qpt *pos);
QOR_API qerr jbox_get_presentation_position(object *box, qpt *pos);
QOR_API qerr jbox_set_presentation_position(object *box, const qpt *pos);
QOR_API qerr jbox_get_patching_size(object *box, qsize *size);
QOR_API qerr jbox_set_patching_size(object *box, const qsize *size);
QOR_API qerr jbox_get_presentation_size(object *box, qsize *size);
QOR_API qerr jbox_set_presentation_size(object *box, const qsize *size);

/* The presentation rectangle when the view's "presentation" is on, else
   the patching one; or the rectangle attribute of that name. */
QOR_API qerr jbox_get_rect_for_view(object *box, object *view, qrect *rect);
QOR_API qerr jbox_set_rect_for_view(object *box, object *view, const qrect *rect);
QOR_API qerr jbox_get_rect_for_sym(object *box, symbol *name, qrect *rect);
QOR_API qerr jbox_set_rect_for_sym(object *box, symbol *name, const qrect *rect);
/* The presentation value first and, only when that set succeeded, the
   patching one; the first error is the answer. */
QOR_API qerr jbox_set_rect(object *box, const qrect *rect);
QOR_API qerr jbox_set_position(object *box, const qpt *pos);
QOR_API qerr jbox_set_size(object *box, const qsize *size);

/* The class name of the held object (of the box when it holds none), the
   held object (the box itself when it holds none), the patcher. */
QOR_API symbol *jbox_get_qorclass(object *box);
QOR_API object *jbox_get_object(object *box);
QOR_API object *jbox_get_patcher(object *box);
/* True when the attribute still has its default and need not be saved: a
   style attribute the box inherits, or an alias of one; a value equal to
   the object defaults' one for its "defaultname"; or one equal, atom by
   atom, to its "default". False for a name the box has no attribute of. */
QOR_API qlong jbox_isdefaultattribute(object *box, symbol *attrname);
/* The ids of the boxes holding the box from the top-level patcher down
   and its own, joined by "::", an indexed instance as "id.N"; the empty
   symbol without an id, past 1,024 ids or past 2,047 characters. */
QOR_API symbol *jbox_get_boxpath(object *box);

QOR_API char jbox_get_hidden(object *box);
QOR_API qerr jbox_set_hidden(object *box, char hidden);
/* Boxes of classes made with font attributes only. */
QOR_API symbol *jbox_get_fontname(object *box);
QOR_API qerr jbox_set_fontname(object *box, symbol *name);
QOR_API double jbox_get_fontsize(object *box);
QOR_API qerr jbox_set_fontsize(object *box, double size);
/* Boxes of classes made with a colour only. */
QOR_API qerr jbox_get_color(object *box, jrgba *color);
QOR_API qerr jbox_set_color(object *box, const jrgba *color);

/* The hint as a symbol, the empty one when none is set. */
QOR_API symbol *jbox_get_hint(object *box);
/* The hint and annotation texts: never null (empty when none is set);
   the box keeps a copy of what is set. */
QOR_API const char *jbox_get_hintstring(object *box);
QOR_API qerr jbox_set_hintstring(object *box, const char *text);
QOR_API const char *jbox_get_annotation(object *box);
QOR_API qerr jbox_set_annotation(object *box, const char *text);
/* Kept for old callers: posts that it is no longer supported and
   answers 0; the set answers -1 for a nonzero flag. */
QOR_API qerr jbox_get_hinttrack(object *box, ...);
QOR_API qerr jbox_set_hinttrack(object *box, char flag, ...);

/* The next and previous box in the patcher's box list. */
QOR_API object *jbox_get_nextobject(object *box);
QOR_API object *jbox_get_prevobject(object *box);
QOR_API symbol *jbox_get_varname(object *box);
QOR_API qerr jbox_set_varname(object *box, symbol *name);
QOR_API symbol *jbox_get_id(object *box);
QOR_API object *jbox_get_textfield(object *box);

QOR_API char jbox_get_canhilite(object *box);
QOR_API char jbox_get_background(object *box);
QOR_API qerr jbox_set_background(object *box, char background);
QOR_API char jbox_get_ignoreclick(object *box);
QOR_API qerr jbox_set_ignoreclick(object *box, char ignoreclick);
QOR_API char jbox_get_drawfirstin(object *box);
QOR_API char jbox_get_outline(object *box);
QOR_API qerr jbox_set_outline(object *box, char outline);
QOR_API char jbox_get_growy(object *box);
QOR_API char jbox_get_growboth(object *box);
QOR_API char jbox_get_nogrow(object *box);
QOR_API char jbox_get_drawinlast(object *box);
QOR_API char jbox_get_mousedragdelta(object *box);
QOR_API qerr jbox_set_mousedragdelta(object *box, char mousedragdelta);
QOR_API char jbox_get_presentation(object *box);

/* 1 when the box answers "understands" with the selector by a nonzero
   number, else 0. */
QOR_API qlong jbox_get_understanding(object *box, symbol *selector);
/* The object the box's "autocompletion" method answers; null when it has
   none. */
QOR_API object *jbox_get_autocompletion(object *box);
/* What the box's "dragtarget" method answers for the flag, or the held
   object when it has no such method. */
QOR_API object *jbox_get_dragtarget(object *box, char flag);
/* Records which prototype the box was made from. */
QOR_API qerr jbox_set_prototypename(object *box, symbol *name);

QOR_END_DECLS

#endif
