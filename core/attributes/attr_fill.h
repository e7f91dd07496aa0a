/*
** core/attributes/attr_fill.h
** Fill attributes as the object system reads them: colour attributes that
** also take the dictionary entries whose names begin with their own.
*/
#pragma once

#include "qor/attr.h"

/* object_attr_getfill: qor/attr.h. */
