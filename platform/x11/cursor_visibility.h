/*
** platform/x11/cursor_visibility.h
** Hiding the mouse pointer, counted: every hide needs one show before the
** pointer comes back. The X server hides it (XFixes, on the private
** connection) over the whole screen, whichever window it is in.
*/
#pragma once

namespace qor::platform {

/* Hides the pointer once more; the count of hides still to be shown. */
int cursor_hide();
/* Undoes one hide; a show without a hide does nothing. The count left. */
int cursor_show();
/* How many hides are still to be shown (0: the pointer shows). */
int cursor_hidden_count();

} // namespace qor::platform
