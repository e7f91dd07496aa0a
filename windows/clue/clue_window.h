/*
** windows/clue/clue_window.h
** The clue window: a small floating window with a bold headline and a
** text for whatever the pointer is over. Every subsystem that shows hints
** writes into it; the texts are remembered while no window exists, so the
** window shows the latest hint once it opens. Built-in texts come from the
** clue table ("qorclues.json"), looked up by class and item.
** Main thread only.
*/
#pragma once

#include "qor/geometry.h"
#include "qor/types.h"

#include <cstdint>

struct _dictionary;

extern "C" {

/* The one clue window object, registered in "nobox". */
typedef struct _jclue {
    object c_ob;
    object *c_patcher;  /* owned */
    object *c_textbox;  /* the comment box of the text */
    object *c_headbox;  /* the comment box of the headline */
    object *c_view;     /* the patcher's first view once listened to */
    qlong c_announced;  /* "imbed" announced for this object */
    char c_listening;   /* attached to the view */
    char c_usertext;    /* the text shown is the user's */
} t_jclue;

/* The byte behind the preference "cluewindow_startup" once the class is
   registered: start-up shows the window while it is nonzero. */
extern uint8_t g_clue_startupwind;

/* Registers the class, reads the clue table and defines the preferences;
   runs once, on first need (never at start-up). */
void jclue_initclass(void);
t_jclue *jclue_new(void);
void jclue_free(t_jclue *x);
/* Opens the window (building it when there is none), keeping the window
   in front before it in front. */
void jclue_show(void);
/* Sets the headline and text (both required, copied): `kind` 0 for the
   system's text, nonzero for the user's, negative keeps the last kind. */
void jclue_writetext(qlong kind, const char *headline, const char *text);
/* The table's entry of a class and item; nothing changes without one. */
void jclue_writemessage(const char *classname, const char *item);
/* The table's headline and text of an item of a class; the outputs are
   left as they were when the class or item is not in the table, so set
   them to null first. The texts live until the process ends. */
void jclue_getmessage(const char *classname, const char *item, const char **headline,
                      const char **text);
/* Empties both texts; the kind stays. */
void jclue_clear(void);
/* The quit task: frees the window object. */
void jclue_shutdown(void *);

/* The clue file "qorclues.json" of the installation's "interfaces"
   folder into the table. */
void jclue_parsejsonstrings(void);
/* -1 when the file is not in the folder, else the reader's result. */
qerr jclue_interface_fromfile(const char *name, int16_t path);
qerr jclue_interface_fromjsonfile(const char *name, int16_t path);
/* One class of the file: a new item table replacing any of that name. */
qerr jclue_class_fromdictionary(struct _dictionary *d);

/* The preference "cluewindow_rect" and the read-only attributes. */
qerr jclue_attr_getrect(void *x, object *attr, qlong *argc, atom **argv);
qerr jclue_attr_setrect(void *x, object *attr, qlong argc, atom *argv);
qerr jclue_attrget_headline(t_jclue *x, object *attr, qlong *argc, atom **argv);
qerr jclue_attrget_text(t_jclue *x, object *attr, qlong *argc, atom **argv);
qerr jclue_attrset_headline(t_jclue *x, object *attr, qlong argc, atom *argv);
qerr jclue_attrset_text(t_jclue *x, object *attr, qlong argc, atom *argv);

object *jclue_makepatcher(t_jclue *x, const qrect *rect);
void jclue_makeobjects(t_jclue *x, object *patcher);
void jclue_resizetext(t_jclue *x);
void jclue_listentoview(t_jclue *x, symbol *, qlong, atom *);

} // extern "C"

namespace qor {

/* What the window shows, or would show once opened. */
struct ClueText {
    const char *headline;
    const char *text;
    bool usertext;
    bool visible; /* a clue window is open */
};
ClueText jclue_current();

/* The one window object, or null. */
t_jclue *jclue_instance();

/* Enters or replaces one item of a class in the clue table, as a clue
   file would (texts taken as given, not translated). */
void jclue_setmessage(const char *classname, const char *item, const char *text,
                      const char *headline);
/* Empties the clue table (tests read their own files). */
void jclue_cleartable();

/* The background of the system's or the user's text. */
void jclue_background(bool usertext, jrgba *color);
/* Writes the remembered texts into the window again. */
void jclue_rewrite();
/* The table exists, empty until a clue file is read. */
void jclue_maketable();

/* Whether start-up shows the window: the byte once the class exists,
   else the value the preference file restored. */
bool jclue_startupwanted();

} // namespace qor
