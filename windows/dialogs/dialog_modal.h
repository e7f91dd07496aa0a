/*
** windows/dialogs/dialog_modal.h
** How every dialog of this folder waits for its answer. The toolkit's own
** modal loops are off in this build, so a dialog enters the modal state
** and the caller waits in the run-loop object's nested "run" until the
** dialog leaves it. A responder (tests, automated runs) may answer in the
** user's place: it gets the dialog's content before anything is shown,
** may fill it as a person would, and its answer is the dialog's result;
** nothing then appears on the desktop.
*/
#pragma once

#include "qor/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace qor {

/* kind names the dialog ("alert", "text", "open", "save",
   "nameandpassword", "boxeditor"); content is the component the dialog
   would show. */
using DialogResponder = int (*)(void *context, const char *kind, juce::Component &content);
struct DialogResponderSlot {
    DialogResponder responder;
    void *context;
};
/* Installs a responder and returns the one it replaces; null: dialogs are
   shown to the user again. */
DialogResponderSlot dialog_setresponder(DialogResponder responder, void *context);
/* The installed responder's answer; false when none is installed. */
bool dialog_respond(const char *kind, juce::Component &content, int &result);

/* True while "testing_dialogsuppress" is set on the application. */
bool dialog_suppressed();
/* True when a dialog can be made at all: the toolkit's message manager
   exists and this is its thread. A responder may answer only then. */
bool dialog_toolkitready();
/* True when a dialog can be shown: a display and the message thread. */
bool dialog_canshow();

/* Makes the (already visible) window modal and waits in the nested run
   loop until it leaves the modal state; its modal result. */
int dialog_runmodal(juce::Component &window);

/* Starts something that answers later (a pop-up menu): start gets the
   function to call with the answer, which may come after the wait has
   ended; the caller waits in the nested run loop until it comes. When the
   application quits first, stop is called and the wait answers 0. */
using DialogAnswer = std::function<void(int)>;
int dialog_wait(const std::function<void(DialogAnswer)> &start, const std::function<void()> &stop);

} // namespace qor
