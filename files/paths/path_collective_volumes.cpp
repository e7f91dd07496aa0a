/*
** files/paths/path_collective_volumes.cpp
** What the path layer tells of a collective volume (a positive path id)
** beyond its files: whether its collective holds resources, and where the
** collective's own file lies. The collectives answer through the path
** layer's hooks; without them no collective is open.
*/
#include "files/paths/paths_hooks.h"
#include "qor/path.h"

extern "C" {

qlong path_fileisresource(const char *, int16_t path) {
    if (path <= 0)
        return 0;
    auto isresource = qor::paths_hooks().collective_isresource;
    return isresource && isresource(path) ? 1 : 0;
}

qerr path_collpathnamefrompath(int16_t volume, int16_t *path, char *name) {
    if (path)
        *path = 0;
    if (name)
        name[0] = 0;
    auto location = qor::paths_hooks().collective_location;
    if (volume <= 0 || !path || !name || !location)
        return QERR_GENERIC;
    return location(volume, path, name);
}

} // extern "C"
