/*
** patcher/patcher_modernui.h
** Whether a patcher document was saved by a version with the modern
** interface, which decides whether legacy attribute defaults apply.
*/
#pragma once

#include "qor/dictionary.h"
#include "qor/patcher.h"

/* jpatcher_dictionary_modernui (qor/patcher.h): a null document means the
   one being loaded, bound to "#PD". */
