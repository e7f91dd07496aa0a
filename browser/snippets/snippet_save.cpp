/*
** browser/snippets/snippet_save.cpp
** Saving a view's selected boxes as a snippet under a typed name, and
** telling the file browser when a snippet patcher is written. A snippet
** file is an ordinary patcher document whose "patcher" dictionary also
** holds the "snippetinfo"; it is written whole or not at all.
*/
#include "browser/collections/collections.h"
#include "browser/index/qordb.h"
#include "browser/snippets/snippet_internal.h"
#include "browser/snippets/snippets.h"

#include "patcher/controller/controller_edits.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/dictionaryfile.h"
#include "qor/jpatchercontroller.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/patcherview.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <string>

namespace qor::snippets {
namespace {

// The user "snippets" folder, made (with the product folder) when missing.
int16_t user_folder_made() {
    if (int16_t folder = snippet_getuserfolder())
        return folder;
    int16_t product = path_userqorfolder();
    const int16_t documents = path_userdocfolder();
    // Folder 0 is the default folder, not the user's: never make it there.
    if (!product && (!documents || path_createfolder(documents, path_userqorfoldername(),
                                                     &product) != QERR_NONE))
        return 0;
    int16_t folder = 0;
    return path_createfolder(product, "snippets", &folder) == QERR_NONE ? folder : 0;
}

} // namespace

// Sent to the file browser after a snippet patcher is written.
void snippet_written(object *patcher, dictionary *info) {
    object *browser = file_browser();
    if (!browser || !info)
        return;
    dictionary *copy = dictionary_clone(info);
    if (!copy)
        return;
    if (symbol *full = jpatcher_get_filepath(patcher); full && full->name[0]) {
        char name[PATH_FILENAME_MAX] = "";
        int16_t folder = 0;
        if (path_frompathname(full->name, &folder, name) == QERR_NONE)
            if (const qlong id = snippet_file_to_dbid(name, folder))
                dictionary_appendlong(copy, gensym("id"), id);
    }
    object_method(browser, gensym("snippet_callback"), gensym("snippet_edited"), copy);
    object_free(copy);
}

} // namespace qor::snippets

extern "C" {

qerr patcherview_savesnippetwithname(object *view, const char *name, qlong, qlong *id) {
    if (id)
        *id = -1;
    object *patcher = view ? patcherview_get_patcher(view) : nullptr;
    object *c = patcher ? jpatcher_get_controller(patcher) : nullptr;
    if (!c || !name_isfilename(name, ".qorsnip")) {
        object_error(view, "snippet not saved: %s is no file name", name ? name : "");
        return QERR_GENERIC;
    }
    qlong count = 0;
    atom *boxes = nullptr;
    object_attr_getvalueof(view, gensym("selectedboxes"), &count, &boxes);
    dictionary *d = nullptr;
    qerr err = count > 0 ? jpatchercontroller_copytodictionary(c, count, boxes, &d) : QERR_GENERIC;
    object *inner = nullptr;
    if (err == QERR_NONE && (!d || dictionary_getdictionary(d, gensym("patcher"), &inner) != QERR_NONE || !inner))
        err = QERR_GENERIC;
    if (err != QERR_NONE) {
        if (boxes)
            sysmem_freeptr(boxes);
        if (d)
            object_free(d);
        object_error(view, "snippet not saved: no boxes are selected");
        return QERR_GENERIC;
    }
    dictionary *info = dictionary_new();
    dictionary_appendstring(info, gensym("name"), name);
    jpatcher_getsnippetinfo(patcher, view, info, count, boxes);
    sysmem_freeptr(boxes);
    dictionary_appenddictionary(reinterpret_cast<dictionary *>(inner), gensym("snippetinfo"),
                                reinterpret_cast<object *>(info));
    const int16_t folder = qor::snippets::user_folder_made();
    const std::string file = std::string(name) + ".qorsnip";
    if (!folder) {
        object_free(d);
        object_error(view, "snippet not saved: no Documents folder to keep snippets in");
        return QERR_GENERIC;
    }
    err = dictionary_write(d, file.c_str(), folder);
    object_free(d);
    if (err != QERR_NONE) {
        object_error(view, "snippet not saved: %s could not be written", file.c_str());
        return QERR_GENERIC;
    }
    char full[PATH_CHARS_MAX];
    if (path_toabsolutesystempath(folder, file.c_str(), full) == QERR_NONE)
        qordb_addfile(full);
    if (id)
        *id = snippet_file_to_dbid(file.c_str(), folder);
    return QERR_NONE;
}

} // extern "C"
