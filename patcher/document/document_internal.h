/*
** patcher/document/document_internal.h
** What the document files share: the outermost patcher of a save, the
** dictionary of one box as the writer asks for it, and the report of
** lines a load could not make.
*/
#pragma once

#include "patcher/patchers/patcher_record.h"

#include <string>

struct _dictionary;

namespace qor {

/* The outermost patcher of the save in progress, or null. */
object *document_outermost();

/* The box's own dictionary ({...} of "box"), new; null when none. */
struct _dictionary *document_boxdictionary(object *box);

/* Lines of a paste whose ends were not found, reported once when the
   outermost paste ends. */
void document_missingline(jpatcher *x, const std::string &ends);

} // namespace qor

#include <vector>

namespace qor {

/* The dictionary elements of the array under key, in order. */
std::vector<struct _dictionary *> document_dictionaries(struct _dictionary *d, const char *key);

} // namespace qor
