/*
** patcher/notify/patcher_snapshotpayload.h
** What a patcher contributes to a snapshot and takes back from one: the
** values its parameter hub holds ({"valuedictionary": ...}) and, when a
** snapshot is applied, the snapshots of boxes named by box paths.
*/
#pragma once

#include "qor/types.h"

struct _dictionary;
struct qorclass;

extern "C" {

/* Adds "cansnapshot", "snapshotname", "createsnapshotpayload",
   "applysnapshotpayload", "getsearchdata" and "getsnapshotlist" to the
   patcher class. */
void jpatcher_snapshot_initclass(struct qorclass *c);

/* The hub's answer to "hasparameters"; null without a hub. */
void *jpatcher_cansnapshot(object *p);
symbol *jpatcher_snapshotname(object *p);
/* Without a hub the payload is null and nothing else is set. */
qerr jpatcher_createsnapshotpayload(object *p, symbol **kind, symbol **type, symbol **name,
                                    struct _dictionary **payload);
/* Applies what the payload holds, then (also without one) announces
   "aftersnapshotrestore", calls each box's "aftersnapshotrestore" and
   sets "snapshotvalid" to 1 later on the main thread. */
qerr jpatcher_applysnapshotpayload(object *p, struct _dictionary *payload);
void jpatcher_getsearchdata(object *p, void *ignored, symbol **name, symbol **kind);
void *jpatcher_getsnapshotlist(object *p);

} // extern "C"
