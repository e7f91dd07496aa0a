/*
** windows/wind/clue_window.h
** The clue window in its least form: the record of what it shows (a
** headline and a text, on the user's or the system's background) and
** whether it is shown, and the table of clue texts by class and item.
** A drawn window will read the same record.
*/
#pragma once

#include "qor/types.h"

extern "C" {

/* Shows the headline and text; `isusertext` 1 for the user's background,
   0 for the system's, -1 keeps the one in force. Null texts are empty. */
void jclue_writetext(qlong isusertext, const char *headline, const char *text);
/* Empties the headline and text (a menu closed, a pointer gone). */
void jclue_clear();
/* Shows the table's entry of a section; without one the window empties.
   Section and entry stay in the record either way. */
void jclue_writemessage(const char *section, const char *entry);
void jclue_show();
void jclue_hide();
/* The clue table's text and headline for an item of a class ("commands"
   for menu commands); QERR_GENERIC and nulls when the table has no entry.
   The texts stay valid while the entry does. */
qerr jclue_getmessage(const char *classname, const char *item, const char **text,
                      const char **headline);

} // extern "C"

namespace qor {

struct ClueText {
    const char *headline;
    const char *text;
    bool usertext;
    bool visible;
    // The table entry last asked for, empty after a plain text.
    const char *section;
    const char *entry;
};

/* What the window shows now; the texts stay valid until the next write. */
ClueText jclue_current();

/* Enters or replaces an item's text and headline in the clue table; an
   empty headline removes the entry. The reference pages fill the table. */
void jclue_setmessage(const char *classname, const char *item, const char *text,
                      const char *headline);

} // namespace qor
