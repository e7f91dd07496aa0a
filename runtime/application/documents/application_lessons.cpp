/*
** runtime/application/documents/application_lessons.cpp
** "openlesson": a lesson file found by name along the search path and
** handed to the lesson opener, as the Open command would hand it. A
** message without a name, or a name nothing answers, does nothing.
*/
#include "runtime/application/documents/document_messages.h"

#include "qor/atom.h"
#include "qor/loader.h"
#include "qor/locatefile.h"
#include "qor/path.h"
#include "qor/utils.h"

namespace qor {

void qor_openlesson(object *, symbol *, qlong argc, atom *argv) {
    if (argc < 1 || !argv || atom_gettype(argv) != ATOM_SYM)
        return;
    symbol *name = atom_getsym(argv);
    if (!name || !name->name[0])
        return;
    char file[PATH_CHARS_MAX];
    strncpy_zero(file, name->name, sizeof file);
    int16_t path = 0;
    uint32_t type = 0;
    if (locatefile_extended(file, &path, &type, nullptr, 0) != QERR_NONE)
        return;
    menuload_doload(file, path, FOURCC('q', 'L', 's', 'n'), type);
}

} // namespace qor
