/*
** runtime/application/application_snippets.cpp
** "qorpat_to_qorsnip": a chosen folder of patchers becomes a folder of
** snippets of the same shape in a new "Converted Snippets" folder on the
** desktop (then "Converted Snippets 1", ...), each patcher loaded and
** saved again under the snippet suffix.
*/
#include "runtime/application/application_record.h"
#include "runtime/application/documents/document_messages.h"
#include "qor/filedialog.h"
#include "qor/fileformat.h"
#include "qor/loader.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcherfile.h"
#include "qor/path.h"
#include "qor/symbol.h"
#include "qor/utils.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr uint32_t kPatcher = FOURCC('J', 'S', 'O', 'N');
constexpr uint32_t kFolder = FOURCC('f', 'o', 'l', 'd');
constexpr size_t kNameMax = 512;
constexpr int kMaxTargets = 10000;

void convert_patcher(int16_t source, const char *name, int16_t target) {
    char snippet[kNameMax];
    strncpy_zero(snippet, name, kNameMax);
    fileformat_stripsuffix(snippet, &kPatcher, 1);
    if (std::strlen(snippet) + std::strlen(".qorsnip") >= kNameMax)
        return;
    std::strcat(snippet, ".qorsnip");
    if (path_copyfile(source, name, target, snippet) != QERR_NONE || !path_exists(target, snippet))
        return;
    object *patcher = jpatcher_load(snippet, target, 0, nullptr);
    if (!patcher)
        return;
    object_method(patcher, gensym("vis"));
    jpatcher_saveto(patcher, nullptr, snippet, target, 0);
    object_free(patcher);
}

} // namespace

namespace qor {

void qor_qorpat_to_qorsnip_iterate(int16_t source, int16_t target) {
    t_folder_iterator *it = path_openfolder(source);
    if (!it)
        return;
    char name[PATH_FILENAME_MAX];
    uint32_t type = 0;
    while (path_foldernextfile(it, &type, name, 0)) {
        // The listing knows the types the file kinds name; a patcher is
        // also told by its suffix.
        if (!type)
            fileformat_type(name, &type);
        if (type == kPatcher) {
            convert_patcher(source, name, target);
        } else if (type == kFolder) {
            int16_t from = 0, into = 0;
            if (path_getpath(source, name, &from) == QERR_NONE &&
                path_createfolder(target, name, &into) == QERR_NONE)
                qor_qorpat_to_qorsnip_iterate(from, into);
        }
    }
    path_closefolder(it);
}

// Converts the folder into a new folder made in `parent`; 0, or non-zero
// when no new folder could be made.
qerr qor_qorpat_to_qorsnip_into(int16_t source, int16_t parent) {
    char name[kNameMax];
    std::snprintf(name, sizeof name, "%s", "Converted Snippets");
    for (int n = 1; path_exists(parent, name) && n <= kMaxTargets; ++n)
        std::snprintf(name, sizeof name, "%s %d", "Converted Snippets", n);
    int16_t target = 0;
    if (path_exists(parent, name) || path_createfolder(parent, name, &target) != QERR_NONE)
        return QERR_GENERIC;
    qor_qorpat_to_qorsnip_iterate(source, target);
    return QERR_NONE;
}

void qor_qorpat_to_qorsnip(object *, symbol *, qlong, atom *) {
    int16_t source = 0;
    if (getfolder(&source) != QERR_NONE || !source)
        return;
    const int16_t desktop = path_desktopfolder();
    if (desktop)
        qor_qorpat_to_qorsnip_into(source, desktop);
}

} // namespace qor
