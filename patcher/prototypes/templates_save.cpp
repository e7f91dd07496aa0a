/*
** patcher/prototypes/templates_save.cpp
** Saving a patcher as a template: its document, as the save writes it,
** goes whole into the user's "Templates" folder under the template's name.
*/
#include "patcher/prototypes/patcher_templates.h"

#include "files/json/json_file.h"
#include "patcher/document/patcher_document.h"
#include "patcher/prototypes/prototypes_hooks.h"

#include "qor/attr.h"
#include "qor/dictionary.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/symbol.h"

#include <cstring>

extern "C" {

int16_t templates_getlibrarypath(void) {
    int16_t user = path_userqorfolder();
    // The user's product folder is made with the first template.
    if (!user && path_userdocfolder() &&
        path_createfolder(path_userdocfolder(), path_userqorfoldername(), &user) != QERR_NONE)
        return 0;
    if (!user)
        return 0;
    int16_t folder = 0;
    if (path_createfolder(user, "Templates", &folder) != QERR_NONE || !folder)
        return 0;
    return folder;
}

void templates_savepatcher(object *patcher, symbol *name, qlong asdefault) {
    if (!patcher || !name)
        return;
    const int16_t folder = templates_getlibrarypath();
    if (!folder) {
        object_error(patcher, "%s: can't create templates folder", name->name);
        return;
    }
    if (!name->name[0]) {
        object_error(patcher, "can't create template with a blank name");
        return;
    }
    if (!qor::template_name_ok(name->name, patcher))
        return;
    const std::string filename = qor::template_filename(name->name);
    if (filename.size() >= PATH_FILENAME_MAX)
        return;
    dictionary *document = dictionary_new();
    if (!document)
        return;
    qerr err = jpatcher_appendtodictionary(patcher, document);
    if (err == QERR_NONE)
        err = qor::json_writedictionary_file(document, filename.c_str(), folder);
    object_free(document);
    if (err == QERR_NONE && asdefault)
        templates_setdefaultname(name, object_attr_getsym(patcher, gensym("classnamespace")));
}

} // extern "C"
