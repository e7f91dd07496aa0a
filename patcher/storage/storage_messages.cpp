/*
** patcher/storage/storage_messages.cpp
** The patcher's file messages: "filename" (the loader names a patcher it
** read after its file), the "write" and "writeas" that saving does not
** go through, and the save-to-handle entries of hosts.
*/
#include "patcher/storage/patcher_storage.h"

#include "core/classes/class_record.h"

#include "qor/class.h"
#include "qor/patcherfile.h"

namespace {

// The loader passes the path and the way it read the file (0 text, 1 and 2
// binary) as longs; the mode changes nothing in the naming.
void *filename_msg(object *p, const char *name, qlong path, qlong) {
    jpatcher_filename(p, name, static_cast<int16_t>(path));
    return nullptr;
}

void *write_msg(object *p) {
    jpatcher_write(p);
    return nullptr;
}

void *writeas_msg(object *p) {
    jpatcher_writeas(p);
    return nullptr;
}

} // namespace

extern "C" {

void jpatcher_write(object *) {}

void jpatcher_writeas(object *) {}

qerr jpatcher_savetohandle(object *, handle *) { return QERR_NONE; }

qerr jpatcher_savelivedevicetohandle(object *, handle *) { return QERR_NONE; }

qerr jpatcher_buildtohandle(object *, handle *) { return QERR_NONE; }

void jpatcher_storage_initclass(qorclass *c) {
    using qor::as_method;
    class_addmethod(c, as_method(write_msg), "write", 0);
    class_addmethod(c, as_method(writeas_msg), "writeas", 0);
    class_addmethod(c, as_method(filename_msg), "filename", ATOM_CANT, 0);
    class_addmethod(c, as_method(jpatcher_savetohandle), "savetohandle", ATOM_CANT, 0);
    class_addmethod(c, as_method(jpatcher_savelivedevicetohandle), "savelivedevicetohandle",
                    ATOM_CANT, 0);
    class_addmethod(c, as_method(jpatcher_buildtohandle), "buildtohandle", ATOM_CANT, 0);
}

} // extern "C"
