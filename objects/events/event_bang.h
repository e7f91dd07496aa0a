/*
** objects/events/event_bang.h
** What the objects that turn a patcher event into a bang share: one bang
** outlet, "bang" and a double-click (labelled "Retrigger" in the box's
** menu) that always bang, and one text for their inlet and outlet.
*/
#pragma once

#include "qor/class.h"
#include "qor/inout.h"

namespace qor {

struct EventBang {
    object ob;
    outlet *out;
};

/* An object of the class with its outlet; null when memory runs out. */
void *eventbang_new(qorclass *c);
void eventbang_bang(EventBang *x);

/* A class of that name whose event message (a user may type it when
   typed is set) calls the function, with "bang", the labelled
   double-click and "assist" answering the text. The caller registers it. */
qorclass *eventbang_class(const char *name, method newfn, const char *event, method eventfn,
                          bool typed, method assistfn);

/* The assistance text into the box's buffer, for inlet 0 and outlet 0. */
void eventbang_assist(qlong io, qlong index, char *s, const char *text);

} // namespace qor
