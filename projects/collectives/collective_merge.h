/*
** projects/collectives/collective_merge.h
** Merging a device's collective into its project: comparing each stored
** file with the disk, the counts the conflict window shows, and the merge
** that applies each entry's action. Actions: 0 undecided, 1 nothing to
** do, 2 write the device's version, 3 keep the disk's.
*/
#pragma once

#include "qor/collective.h"
#include "qor/types.h"

namespace qor {
/* Adds "initmerge", the counts and "merge" to the class "xpcoll", and
   "unfreezedevice" (collective_unfreeze.cpp). */
void collective_addmergemethods(qorclass *c);
void collective_addunfreezemethod(qorclass *c);
} // namespace qor

extern "C" {

/* Compares every entry with the disk (merge flag bit 0: the main entry
   too) and sets its action; the counts go stale. 1 when some entry is
   low priority, plus 2 when such an entry has no disk file. */
qlong xpcoll_initmerge(object *collective, qlong flags);
/* Conflicts and those still undecided, recounted only when stale. */
qlong xpcoll_numconflicts(object *collective);
qlong xpcoll_numunresolvedconflicts(object *collective);
/* The index-th conflict (from 1) in entry order, or null. */
xpcentry *xpcoll_getconflict(object *collective, qlong index);
/* How many entries carry the action (3: the disk's, 2: the device's). */
qlong xpcoll_nummergeaction(object *collective, qlong action);
qlong xpcoll_nummergeactionusedisk(object *collective);
qlong xpcoll_nummergeactionusecollective(object *collective);
/* 1 when some entry is low priority. */
qlong xpcoll_haslowpriority(object *collective);
/* Whether the disk file differs from the entry (an external bundle by
   date alone). */
qlong xpcentry_isconflict(const xpcentry *entry);
/* Sets one entry's action (0 to 3) and marks its collective's counts
   stale. */
void xpcentry_setmergeaction(xpcentry *entry, qlong action);
/* Applies every entry's action in entry order. The files go into the
   folder devicename inside base; merge flag bit 1 keeps a disk file in
   place only when it lies inside that folder. */
void xpcoll_merge(object *collective, object *device, int16_t base, const char *devicename,
                  qlong flags);

} // extern "C"
