/*
** patcher/storage/patcher_filename.cpp
** jpatcher_filename: a patcher named after its file; and the file type a
** patcher is saved as.
*/
#include "patcher/notify/patcher_notify.h"
#include "patcher/patchers/filewatcher_client.h"
#include "patcher/patchers/patcher_record.h"

#include "qor/fileformat.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/patcherfile.h"
#include "qor/path.h"
#include "qor/symbol.h"
#include "qor/utils.h"

#include <cctype>
#include <string>

extern "C" {

symbol *jpatcher_getfiletype(object *p) {
    jpatcher *x = qor::patcher_record(p);
    if (!x)
        return gensym("JSON");
    void *device = nullptr;
    if (x->project && object_obex_lookup(p, gensym("##qdev##"), &device) == QERR_NONE)
        return gensym("qdev");
    if (x->p_snippetinfo)
        return gensym("qSnp");
    symbol *space = x->classnamespace;
    if (!space || !space->name[0] || space == gensym("box"))
        return gensym("JSON");
    // A code-generating kind: "y" and the first letters of its namespace.
    std::string type = "y";
    for (const char *c = space->name; *c && type.size() < 4; c++)
        type += char(std::toupper(static_cast<unsigned char>(*c)));
    return gensym(type.c_str());
}

uint32_t jpatcher_filetype(object *p) {
    const char *t = jpatcher_getfiletype(p)->name;
    uint32_t code = 0;
    for (int i = 0; i < 4; i++)
        code = code << 8 | uint32_t(static_cast<unsigned char>(t[i] ? t[i] : ' '));
    return code;
}

void jpatcher_filename(object *p, const char *filename, int16_t path) {
    jpatcher *x = qor::patcher_record(p);
    if (!x || !filename)
        return;
    char stripped[PATH_FILENAME_MAX];
    strncpy_zero(stripped, filename, sizeof stripped);
    const uint32_t type = jpatcher_filetype(p);
    fileformat_stripsuffix(stripped, &type, 1);
    x->vol = path;
    if (x->p_imported) {
        uint32_t types[TYPELIST_MAX];
        int16_t count = 0;
        typelist_make(types, TYPELIST_DOCUMENTS, &count);
        fileformat_stripsuffix(stripped, types, count);
        x->name = gensym(stripped);
        x->p_importedfilename = gensym(filename);
    } else {
        x->name = gensym(stripped);
        x->filename = gensym(filename);
    }
    jpatcher_watchfile(p, path, filename);
    jpatcher_patchernotify(p, gensym("filepath"));
    jpatcher_patchernotify(p, gensym("title"));
}

} // extern "C"
