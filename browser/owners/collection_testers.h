/*
** browser/owners/collection_testers.h
** Which collections hold a file: one tester per user and package
** collection, the set of file names it stands for, built on the first
** owner lookup and again whenever the collection manager tells of a
** change.
*/
#pragma once

#include "qor/dictionary.h"
#include "qor/types.h"

#include <vector>

namespace qor::owners {

// What the testers read collections through; a null entry reads as no
// collections at all.
struct CollectionCalls {
    // The names of the collections of these sources (1 user, 4 packages).
    bool (*getallnames)(qlong sources, std::vector<symbol *> &names);
    // The collection of that name in these sources, new (the caller frees
    // it), or null.
    object *(*findnamed)(symbol *name, qlong sources);
    // A new dictionary keyed by the file names the collection holds.
    dictionary *(*maketestdictionary)(object *collection);
};
CollectionCalls &collection_calls();

// The sources the testers and the collections owner gather from.
constexpr qlong kCollectionSources = 5;

// Whether the testers are built, and how many (for tests).
bool testers_built();
size_t tester_count();

} // namespace qor::owners

extern "C" {

void categoryowner_setupcollections(void);
void categoryowner_setupcollections_once(void);
void categoryowner_reinitializecollections(void);

/* 1 after posting the change to the log and rebuilding the testers when
   the sender is the collection manager and data (the collection's name)
   is given; else 0. */
qlong categoryowner_handlecollectionnotify(object *owner, object *sender, symbol *msg, void *data);

/* Adds to the list, once each, every collection whose tester holds the
   file name. */
void categoryowner_testcollectionmembership(object *owner, symbol *filename,
                                            std::vector<symbol *> &list);
qlong categoryowner_isfileincollection(symbol *filename, symbol *collection);
/* Ascending byte order of the names' texts. */
void categoryowner_sortcollectionlist(std::vector<symbol *> &list);

} // extern "C"
