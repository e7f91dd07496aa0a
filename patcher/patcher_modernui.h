/*
** patcher/patcher_modernui.h
** Whether a patcher document was saved by a version with the modern
** interface, which decides whether legacy attribute defaults apply.
*/
#pragma once

#include "qor/dictionary.h"

extern "C" {

/* The integer "modernui" of the document's "appversion" dictionary (0 when
   absent). A null document means the one being loaded (bound to "#PD");
   1 when none is. */
qlong jpatcher_dictionary_modernui(dictionary *document);

} // extern "C"
