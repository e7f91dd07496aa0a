/*
** docs/markup/markup.h
** The markup box "markup": a markup text, saved as its "text" attribute,
** shown word-wrapped in every view of the box, links turned into output
** (the outlet, a listener, or message text evaluated). Every view has a
** component of its own, forgotten when the view goes. Changes that reach
** the box on another thread are deferred to the main thread in order.
*/
#pragma once

#include "qor/hashtab.h"
#include "qor/inout.h"
#include "qor/jbox.h"
#include "qor/types.h"

#include <cstdint>
#include <vector>

class MarkupComponent;

// One view showing the box, in the order the views came.
struct MarkupView {
    object *view;
    MarkupComponent *component; // the view's box component deletes it
};

struct _markup {
    jbox b;
    std::vector<MarkupView> *views;
    outlet *out;
    int32_t border;
    char *text; // from sysmem_newptr, or null until first set
    jrgba textcolor;
    jrgba linkcolor;
    jrgba bgcolor;
    object *listener;
    symbol *listenermessage;
    int32_t justification;
    char linkunderline;
    char linkbold;
    char preservehref;
    char noviewport;
    char evaluatehref;
    hashtab *elements; // of _markupelement, owned
    uint64_t passes;   // layout passes run, for the tests
};

extern "C" {

// Registers "markup" (and the layout engine) once.
void markup_initclass(void);

} // extern "C"

namespace qor {

// Lays the text out in every view's component, or only in the one given
// (nothing without views or text).
void markup_layout(_markup *x, MarkupComponent *only = nullptr);
// The link action for a clicked link's target.
void markup_action(_markup *x, const char *target);
void markup_addviewmethods(qorclass *c);
// The hypertext view's justification for the box's value.
void markup_setjustification(_markup *x, qlong value);

} // namespace qor
