/*
** windows/dialogs/alert_utils.h
** The platform utilities behind the legacy alerts and cpost: the modal
** alert and the system-log writer. An alert is a modal alert window; a
** responder, when installed, answers instead (tests choose a button
** without blocking); where nothing can be shown the alert is written to
** the standard error stream and answered with its default button.
*/
#pragma once

#include "qor/types.h"

extern "C" {

/* Shows a modal alert, centred on the view's window when a view is given
   (X11 has no sheets: the alert is modal to the application). Second and third button may be null
   (no button). Answers 1 for the first button, 3 for the second, 2 for the third. */
qlong cocoa_utils_advise(void *view, const char *message, const char *explanation,
                         const char *first, const char *second, const char *third,
                         qlong first_enabled, qlong second_enabled, qlong third_enabled);
/* Writes the text as one entry of the operating system's log. */
void cocoa_utils_outputdebugstring(const char *text);

} // extern "C"

namespace qor {

/* An alert as the responder sees it. A button is there when its text is. */
struct AlertRequest {
    void *view;
    const char *message;
    const char *explanation; /* may be null */
    const char *buttons[3];
    bool enabled[3];
};

/* Chooses a button: 0, 1 or 2. A choice of a missing or disabled button
   counts as the default button. */
using AlertResponder = int (*)(void *context, const AlertRequest &request);
struct AlertResponderSlot {
    AlertResponder responder;
    void *context;
};
/* Installs a responder and returns the one it replaces; null restores the
   default (the alert window, or the standard error stream and the default
   button where no window can be shown). */
AlertResponderSlot alert_setresponder(AlertResponder responder, void *context);

/* The button Return would choose: the first enabled one; 0 when none is. */
int alert_defaultbutton(const AlertRequest &request);

} // namespace qor
