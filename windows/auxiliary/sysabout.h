/*
** windows/auxiliary/sysabout.h
** The About window: a patcher the program builds for itself (a version
** line, a button that copies the support information, the credits and a
** picture), shown locked in a window of fixed size, owned by the one
** object of class "sysabout".
*/
#pragma once

#include "qor/types.h"

#include <cstddef>

extern "C" {

/* The About object, registered in "nobox": the patcher it shows (null
   until made, and again once the patcher was freed). */
typedef struct _sysabout {
    object a_ob;
    object *a_patcher;
} t_sysabout;

/* Registers the class once. */
void sysabout_initclass(void);
/* Makes the About object and its patcher when missing (the patcher again
   after its window was closed), shows the window and makes the object
   the owner of its view; answers the object. */
object *sysabout_show(void);
/* Writes "Version <version> (64-bit linux)" into a buffer of at least
   520 bytes (`sysabout_versionsize`): the line the support information
   also holds. */
void sysabout_getversion(char *buffer);

} // extern "C"

namespace qor {

constexpr std::size_t sysabout_versionsize = 520;

/* The one About object, or null before the first show. */
t_sysabout *sysabout_instance();
/* The credits text shown in the window: null reads the product's file
   again ("about-credits.txt" among the resources); other text stands in
   for it until the next call (at most 1,023 bytes are shown). */
void sysabout_setcredits(const char *text);

} // namespace qor
