/*
** patcher/patcher_services.h
** What the object system asks of the patcher: the patcher that holds an
** object, the outermost patcher, its first view, its message bar and the
** byte that turns off every outlet inside it.
*/
#pragma once

#include "qor/jbox.h"
#include "patcher/notify/patcher_messagebar.h"
#include "qor/patcher.h"
#include "qor/types.h"

#include <atomic>

extern "C" {

/* The outermost patcher containing p (p itself when it is top-level). */
object *jpatcher_get_toppatcher(object *p);
/* The first view of p, or null. */
object *jpatcher_get_firstview(object *p);
/* The patcher whose box holds the object, or null. */
object *jbox_get_patcher(object *x);

} // extern "C"

namespace qor {

/* The outlets-disabled byte of a patcher; null for anything else. Only
   the outlet code sets and clears it. */
std::atomic<uint8_t> *patcher_outletsdisabled(object *p);

/* Nesting without a box: p names parent its enclosing patcher until
   either is freed (null undoes it). Hosts that make patchers without
   boxes, and tests, nest them this way. */
void patcher_setparent(object *p, object *parent);
/* Any object standing for p's first view while no view of the view layer
   is linked; it takes no notifications. */
void patcher_setview(object *p, object *view);
/* Texts of the message bar, oldest first; null past the end. */
const char *patcher_messagebar_text(object *p, qlong index);
/* The user dismisses every bar of the patcher. */
void patcher_messagebar_dismiss(object *p);

} // namespace qor
