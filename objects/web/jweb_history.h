/*
** objects/web/jweb_history.h
** A web-view box's own browsing history: the visited pages, most recent
** first, each an object of class "jweb_history", and the back/forward
** stack of their URLs. The box keeps one `JwebHistory` in its record and
** hands it to these functions.
*/
#pragma once

#include "qor/object.h"
#include "qor/types.h"

#include <cstddef>

struct _linklist;
struct outlet;

// One visited page ("nobox" class "jweb_history").
struct JwebHistoryEntry {
    object ob;
    symbol *url;       // empty symbol when new
    symbol *title;     // empty symbol when new
    qlong views;       // times recorded
    qlong last_access; // local seconds since 1 January 1904 of the last recording
};

// The history fields of a web-view box.
struct JwebHistory {
    struct _linklist *list;  // entries, most recently recorded first; made on first use
    struct _linklist *stack; // URL symbols, newest first; made on first use
    qlong position;          // index in the stack of the page shown, 0 newest
    char push;               // whether the next recorded page enters the stack
};

// Registers "jweb_history" and interns its symbols; the box's class set-up
// calls it last.
void jweb_history_init();

// A box's history at creation (push flag set) and when the box is freed.
void jweb_history_setup(JwebHistory *h);
void jweb_history_clear(JwebHistory *h);

// Records a visited page. A URL of a scheme and a host only gains a
// trailing "/" in `url` itself (room permitting: `capacity` is the size of
// the buffer), so that the box reports the URL with it. Answers the entry,
// or null when nothing was recorded.
JwebHistoryEntry *jweb_history_add(JwebHistory *h, char *url, size_t capacity, symbol *title);
void jweb_history_pushtostack(JwebHistory *h, JwebHistoryEntry *entry);

// Step the position; the URL found there, or null when there is none.
symbol *jweb_history_back(JwebHistory *h);
symbol *jweb_history_forward(JwebHistory *h);
void jweb_history_canback(const JwebHistory *h, char *out);
void jweb_history_canforward(const JwebHistory *h, char *out);

// "gethistory": "history" url title views last_access for each entry,
// newest first, then "history" "done".
void jweb_history_get(const JwebHistory *h, struct outlet *out);
// "writehistory" for `box`, which errors are attributed to.
void jweb_history_write(const JwebHistory *h, object *box, symbol *selector, qlong argc,
                        atom *argv);
// The folder history files go to by default; 0 on failure (posted).
int16_t jweb_history_getpath();
