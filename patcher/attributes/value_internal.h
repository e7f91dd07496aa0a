/*
** patcher/attributes/value_internal.h
** What the value helpers share with the patcher's attributes and
** accessors: reading and writing an attribute of a fixed number of
** numbers.
*/
#pragma once

#include "qor/geometry.h"

namespace qor {

/* Reads exactly count (1 to 4) numbers: 0; the attribute layer's error;
   or -1 (values untouched) when the value holds another count. */
qerr attr_read_doubles(void *x, symbol *attrname, qlong count, double *values);
/* Sets count (1 to 4) float atoms through the attribute's setter. */
qerr attr_write_doubles(void *x, symbol *attrname, qlong count, const double *values);

} // namespace qor
