/*
** windows/wind/clue_window.h
** The clue window in its least form: the record of what it shows (a
** headline and a text, on the user's or the system's background) and
** whether it is shown. A drawn window will read the same record.
*/
#pragma once

#include "qor/types.h"

extern "C" {

/* Shows the headline and text; `isusertext` 1 for the user's background,
   0 for the system's, -1 keeps the one in force. Null texts are empty. */
void jclue_writetext(qlong isusertext, const char *headline, const char *text);
/* Empties the headline and text (a menu closed, a pointer gone). */
void jclue_clear();
void jclue_show();
void jclue_hide();

} // extern "C"

namespace qor {

struct ClueText {
    const char *headline;
    const char *text;
    bool usertext;
    bool visible;
};

/* What the window shows now; the texts stay valid until the next write. */
ClueText jclue_current();

} // namespace qor
