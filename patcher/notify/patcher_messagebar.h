/*
** patcher/notify/patcher_messagebar.h
** The message bar of a patcher window: errors shown until the user
** dismisses them, with an optional link, kept as dictionaries ("object",
** "owner", "param", "message", "linktext", "hyperlink", "dontshowid") on
** the nearest patcher that has a visible window.
*/
#pragma once

#include "qor/patcher.h"
#include "qor/types.h"

struct _dictionary;

extern "C" {

/* jpatcher_error_obtrusive (qor/patcher.h) is this without owner, param
   0. */
/* Shows the message in the bar of p's nearest window (p's, else an
   enclosing patcher's); a text already shown is not added again. Without
   any window the message is posted as an error of x. Answers whether a
   bar shows it. */
bool jpatcher_error_obtrusive_owner(object *p, object *x, const char *message, object *owner,
                                    qlong param, const char *linktext, const char *hyperlink,
                                    symbol *dontshowid);
/* Fills the outputs that are not null from entry `index`; object and
   owner only when they are live objects, owner and param only when the
   object is asked for. */
qerr jpatcher_get_obtrusiveerror(object *p, qlong index, object **x, const char **message,
                                 object **owner, qlong *param, const char **linktext,
                                 const char **hyperlink, symbol **dontshowid);
/* The owner hears "errordismissed" with the param; the entry goes. */
void jpatcher_clear_obtrusiveerror(object *p, qlong index);
void jpatcher_clearall_obtrusiveerrors(object *p);
qlong jpatcher_match_obstrusive_cb(struct _dictionary *entry, const char *message);
/* A "qor:" link sends its message to the application object when the
   selector is one links may carry; anything else is refused. */
void jpatcher_obtrusiveerror_linkclicked(object *p, void *ignored, const char *linktext);

} // extern "C"

namespace qor {

/* True when links in the message bar may send this selector. */
bool messagebar_linkallowed(symbol *selector);

} // namespace qor
