/*
** files/paths/path_resource_forks.cpp
** Resource forks. A file on this platform is one stream of data with no
** resource fork beside it, so none can be opened or made: the entries
** answer failure, make no file and hand out no handle.
*/
#include "qor/path.h"

extern "C" {

qerr path_openresfile(const char *, int16_t, int16_t *refnum, qlong) {
    if (refnum)
        *refnum = 0;
    return QERR_GENERIC;
}

qerr path_openressysfile(const char *, int16_t, filehandle *fh, qlong) {
    if (fh)
        *fh = nullptr;
    return QERR_GENERIC;
}

qerr path_createressysfile(const char *, int16_t, uint32_t, filehandle *fh) {
    if (fh)
        *fh = nullptr;
    return QERR_GENERIC;
}

} // extern "C"
