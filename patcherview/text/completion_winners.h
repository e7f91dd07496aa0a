/*
** patcherview/text/completion_winners.h
** The preferred and the rejected class names of completion, read once per
** process from "winners.json" in the "interfaces" folder on the search
** path. The file is a JSON object whose keys are free; each value that is
** itself an object may hold a "winners" and a "losers" array of names.
** Without the folder or the file there are no sets and nothing is
** preferred; the file is never written.
*/
#pragma once

#include "qor/types.h"

struct _dictionary;

namespace qor {

// Reads the file the first time it is called; later calls do nothing.
void completion_winners_load();
// False while no file was read.
bool completion_is_winner(symbol *name);
bool completion_is_loser(symbol *name);

// Takes the sets from a read file (named for the console). Values that
// are no objects are skipped; an array holding anything but names, or a
// "winners" or "losers" that is no array, posts one error naming the file
// and the key, and the names that could be read are kept.
void completion_winners_take(struct _dictionary *d, const char *file);
// Forgets the sets and that the file was read (tests and fuzzing).
void completion_winners_reset();

} // namespace qor
