/*
** files/paths/path_fsref.cpp
** The C interface's entries for the platform references of another
** platform's file manager, which plug-ins written for it pass. This
** platform has no such references, so nothing is made from or into one;
** the entries answer failure and clear what they would have filled.
*/
#include "files/paths/path_internal.h"
#include "qor/path.h"

#include <cstring>

extern "C" {

int16_t path_fromfsref(const t_fsref *) { return 0; }

qerr path_tofsref(int16_t, const char *, t_fsref *ref) {
    if (ref)
        std::memset(ref, 0, sizeof *ref);
    return QERR_GENERIC;
}

qerr pathname_fromfsref(int16_t *path, char *name, const t_fsref *) {
    if (path)
        *path = 0;
    if (name)
        name[0] = 0;
    return QERR_GENERIC;
}

} // extern "C"

namespace qor {

qerr FSRefMakePathFormC(const t_fsref *, char *dest, qlong size) {
    if (dest && size > 0)
        dest[0] = 0;
    return QERR_GENERIC;
}

} // namespace qor
