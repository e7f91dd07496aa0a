/*
** runtime/application/documents/device_document_open.cpp
** "openqdev": opens a device document as a patcher named "testdevice" and
** shows it. The loader reads the "ptch" chunk; the patcher is made from
** its bytes by the folder that makes patchers from files.
*/
#include "runtime/application/application_hooks.h"
#include "runtime/application/application_record.h"
#include "qor/atom.h"
#include "qor/loader.h"
#include "qor/locatefile.h"
#include "qor/message.h"
#include "qor/path.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/utils.h"

namespace {

constexpr uint32_t kDocumentType =
    uint32_t('q') << 24 | uint32_t('d') << 16 | uint32_t('e') << 8 | uint32_t('v');

bool choose_document(qlong argc, atom *argv, char *name, int16_t &path) {
    uint32_t type = 0;
    if (argc >= 1 && atom_gettype(argv) == ATOM_SYM && atom_getsym(argv)->name[0]) {
        strncpy_zero(name, atom_getsym(argv)->name, PATH_CHARS_MAX);
        return locatefile_extended(name, &path, &type, &kDocumentType, 1) == QERR_NONE;
    }
    auto dialog = qor::application_hooks().open_dialog;
    return dialog && dialog(name, &path, &type, &kDocumentType, 1) == QERR_NONE && name[0];
}

} // namespace

namespace qor {

void qor_openqdev(object *, symbol *, qlong argc, atom *argv) {
    char name[PATH_CHARS_MAX] = "";
    int16_t path = 0;
    if (!choose_document(argc, argv, name, path))
        return;
    char **data = nullptr;
    if (loader_loadqdev_tohandle(name, path, &data) != QERR_NONE || !data)
        return;
    if (auto make = application_hooks().lowload_jpatcher_fromqdev_data) {
        const qlong size = sysmem_handlesize(data);
        if (object *patcher = make("testdevice", *data, size))
            typedmess(patcher, gensym("vis"), 0, nullptr);
    }
    sysmem_freehandle(data);
}

} // namespace qor
