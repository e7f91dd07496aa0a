/*
** browser/owners/owner_conditions.h
** The pieces of SQL the owners share: the condition a search text puts
** on a column (the text bound, never written into the statement), the
** fixed condition that leaves built-in content out, and the description
** an item's text carries between "##" markers.
*/
#pragma once

#include "browser/owners/category_owner.h"

#include "qor/dictionary.h"
#include "qor/types.h"

#include <string>

extern "C" {

/* The condition on `column` for the search text into `out` (replaced):
   nothing for the empty symbol; from 3 characters "starts with or
   contains"; below that "starts with or after a dot" with flags bit 0,
   else "starts with". The length counts an underscore or percent sign as
   three characters. LIKE escapes are a backslash ("ESCAPE '\'"). */
void categoryowner_setfiltercondition(categoryowner_statement &out, const char *column,
                                      symbol *text, qlong flags);

/* Empty when include is nonzero, else the condition that leaves out the
   installation's, relative and example content. */
void categoryowner_setfactorycontentcondition(std::string &out, qlong include);

/* The text between the first "##" (one space after it skipped) and the
   next " ##" (or else "##"), at most 510 characters, appended to the
   dictionary as the string "description"; nothing without an end. */
void categoryowner_append_description(const char *text, dictionary *d);

} // extern "C"

namespace qor::owners {

// The text with "\", "_" and "%" escaped by a backslash, for a LIKE
// pattern with "ESCAPE '\'".
std::string like_escaped(const char *text);

} // namespace qor::owners
