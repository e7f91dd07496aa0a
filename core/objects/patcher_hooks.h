/*
** core/objects/patcher_hooks.h
** What the layers below the patcher ask of it: which patcher holds an
** object, the outermost patcher, its first view, its outlets-off byte and
** its message bar. Posting, the outlets' stack guard and the event
** reporter share this one table; the patcher fills it when the library is
** loaded. A slot left empty means there are no patchers, and each caller
** then does what it can alone, as the slot's comment says.
*/
#pragma once

#include "qor/types.h"

#include <atomic>

namespace qor {

struct PatcherHooks {
    // The patcher whose box holds x, or null. Null: no object is in a
    // patcher, so interrupting errors go to the console and no document
    // is named.
    object *(*box_patcher)(object *x);
    // The outermost patcher containing p (p itself when top-level). Null:
    // nothing nests, p is its own top.
    object *(*top_patcher)(object *p);
    // The first view of p, or null. Null: no patcher has a view.
    object *(*first_view)(object *p);
    // The outlets-disabled byte of a patcher; null for anything else.
    // Null: no object has one, so the outlets are never switched off.
    std::atomic<uint8_t> *(*outlets_disabled)(object *p);
    // Shows the text in the message bar of p's nearest window for the
    // object x, with an optional link and don't-show id. Null: the text is
    // posted as an error of x.
    void (*error_obtrusive)(object *p, object *x, const char *text, const char *linktext,
                            const char *hyperlink, symbol *dontshowid);
    // As error_obtrusive; the owner is sent "errordismissed" with param
    // when the bar is dismissed. True when a bar shows it; without any
    // window the text is posted as an error of x, the answer is false and
    // the owner is never told. Null: the text is posted as an error of x.
    bool (*error_obtrusive_owner)(object *p, object *x, const char *text, object *owner,
                                  qlong param, const char *linktext, const char *hyperlink,
                                  symbol *dontshowid);
};

PatcherHooks &patcher_hooks();

} // namespace qor
