/*
** files/loading/document_openers.cpp
** The openers of the documents that are not patchers: collectives,
** projects and their archives, package archives and lessons. Each is the
** service of a higher folder; where that folder has not filled its slot,
** the file is refused with a message naming it, so that opening one is
** never silently lost.
*/
#include "files/loading/document_internal.h"
#include "files/loading/loading_hooks.h"

#include "qor/path.h"
#include "qor/post.h"

namespace qor {

object *document_open_collective(const char *name, int16_t path, uint32_t type, qlong argc,
                                 atom *argv) {
    if (!name)
        return nullptr;
    if (auto open = loading_hooks().collective_open)
        return open(name, path, type, 1, argc, argv);
    error("%s: error opening file", name);
    return nullptr;
}

object *document_open_project(const char *name, int16_t path) {
    if (!name)
        return nullptr;
    if (auto load = loading_hooks().project_load)
        return load(name, path);
    error("%s: can't open project", name);
    return nullptr;
}

object *document_unpack_project(const char *name, int16_t path) {
    if (!name)
        return nullptr;
    if (auto unpack = loading_hooks().project_unpack)
        return unpack(name, path);
    error("%s: can't unpack project archive", name);
    return nullptr;
}

qlong document_unpack_package(const char *name, int16_t path) {
    if (!name)
        return -1;
    if (auto unpack = loading_hooks().packages_unpack)
        return unpack(name, path, 0, 0);
    error("%s: can't install package", name);
    return -1;
}

bool document_open_lesson(const char *name, int16_t path) {
    if (!name)
        return false;
    if (auto open = loading_hooks().lesson_open)
        return open(name, path, 1) != 0; // shown
    error("lesson %s: can't open", name);
    return false;
}

qlong document_offer(const char *name, int16_t path, uint32_t type) {
    // A file that is not there is offered to nobody.
    if (!name || !path_exists(path, name))
        return 0;
    auto offer = loading_hooks().opened_load;
    return offer ? offer(name, path, type) : 0;
}

} // namespace qor
