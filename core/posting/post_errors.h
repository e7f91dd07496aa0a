/*
** core/posting/post_errors.h
** What happens to an error line besides its console row: the error
** subscribers hear it and the error count grows.
*/
#pragma once

#include "qor/types.h"

namespace qor {

/* Subscribers get the typed message "error" with at most this many atoms. */
constexpr int16_t kErrorAtomsMax = 256;

/* Passes the finished line to the error subscribers, then counts it. */
void error_report(object *owner, const char *line);

} // namespace qor
