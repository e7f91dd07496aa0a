/*
** runtime/application/documents/application_lessons.cpp
** "openlesson": a lesson file found by name along the search path and
** handed to the lesson opener, as the Open command would hand it.
*/
#include "runtime/application/documents/document_messages.h"

#include "qor/atom.h"
#include "qor/loader.h"
#include "qor/locatefile.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/utils.h"

namespace qor {

void qor_openlesson(object *x, symbol *, qlong argc, atom *argv) {
    symbol *name = argc > 0 && argv ? atom_getsym(argv) : nullptr;
    if (!name || !name->name[0]) {
        object_error(x, "openlesson: no lesson named");
        return;
    }
    char file[PATH_CHARS_MAX];
    strncpy_zero(file, name->name, sizeof file);
    int16_t path = 0;
    uint32_t type = 0;
    if (locatefile_extended(file, &path, &type, nullptr, 0) != QERR_NONE) {
        error("lesson %s: can't open", name->name);
        return;
    }
    menuload_doload(file, path, FOURCC('q', 'L', 's', 'n'), type);
}

} // namespace qor
