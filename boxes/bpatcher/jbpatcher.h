/*
** boxes/bpatcher/jbpatcher.h
** The embedded patcher box ("bpatcher"): a whole patcher shown inside a
** rectangle of its parent, loaded from a file named by "name" with the
** box's "args", or embedded and saved inside the parent document.
** Main thread only.
**
** Path ids are int16_t and file types uint32_t four-character codes, as
** the file layer gives them; counts are qlong, flags chars stored 0 or 1.
*/
#pragma once

#include "qor/jbox.h"
#include "qor/types.h"

/* The most atoms "args" holds; more are cut with an error on the box. */
#define JBPATCHER_MAXARGS 256

struct _jbpatcher {
    jbox b;
    symbol *name;          /* file name, or "<none>" */
    object *shownpatcher;  /* also the box's held object while shown */
    qlong argc;
    atom args[JBPATCHER_MAXARGS];
    object *savedbp;       /* "#BP"'s previous binding while this box takes it */
    qlong notifyready;     /* 0 until the box dictionary has been applied */
    double bgcolor[4];
    int16_t fromfile;
    int16_t path;
    char embed;
    char haspatcher;
    uint32_t filetype;
    object *outerpatcher;  /* the loaded patcher holding the extracted one */
    char extract;
};
typedef struct _jbpatcher jbpatcher;

extern "C" {

void jbpatcher_initclass(void);
void *jbpatcher_new(symbol *name, qlong argc, atom *argv);
void jbpatcher_free(jbpatcher *x);
void *jbpatcher_notify(jbpatcher *x, symbol *s, symbol *msg, void *sender, void *data);
object *jbpatcher_pop(jbpatcher *x);
void jbpatcher_jsave(jbpatcher *x, dictionary *d);
void jbpatcher_replace(jbpatcher *x, symbol *file);
void jbpatcher_pupdate(jbpatcher *x, object *box, object *patcher);
const char *jbpatcher_name(jbpatcher *x);
void jbpatcher_updatepath(jbpatcher *x);
/* Old-format creation arguments into the box dictionary: -1 for fewer
   than six arguments, else 0. */
qlong jbpatcher_stdargs(dictionary *d, symbol *s, qlong argc, atom *argv);

/* Loading and showing (jbpatcher_show.cpp). */
void jbpatcher_doreplace(jbpatcher *x, symbol *name, qlong flag);
object *jbpatcher_load(jbpatcher *x, const char *file, int16_t path, uint32_t type, qlong argc,
                       atom *argv);
void jbpatcher_checkpath(jbpatcher *x, const char *file, int16_t path);
void jbpatcher_setpatcher(jbpatcher *x, object *o);
object *jbpatcher_extract(jbpatcher *x, object *loaded);
void jbpatcher_fromdictionary(jbpatcher *x, dictionary *d);
/* The load arguments `args` gives: argpad's ten atoms in out, or none
   when "args" is one empty atom; answers their count. */
qlong jbpatcher_loadargs(jbpatcher *x, atom *out);

/* What the user does with the box (jbpatcher_editing.cpp). */
void jbpatcher_editing_initclass(struct qorclass *c);

} // extern "C"
