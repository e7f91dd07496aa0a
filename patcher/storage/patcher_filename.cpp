/*
** patcher/storage/patcher_filename.cpp
** jpatcher_filename: a patcher named after its file; the file type a
** patcher is saved as; and the full paths of its file and folder.
*/
#include "patcher/notify/patcher_notify.h"
#include "patcher/patchers/filewatcher_client.h"
#include "patcher/patchers/patcher_record.h"

#include "qor/fileformat.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/patcherfile.h"
#include "qor/path.h"
#include "qor/symbol.h"
#include "qor/utils.h"

#include <cctype>
#include <string>

namespace {

bool filled(symbol *s) { return s && s->name[0]; }

// The file may be gone (or the name the folder itself): the name is what
// the patcher would be saved as, so it need not exist.
symbol *full_path(int16_t path, const char *name) {
    char full[PATH_CHARS_MAX];
    if (path_topotentialname(path, name, full, 0) != QERR_NONE)
        return nullptr;
    return gensym(full);
}

// A file inside a collective's volume has a full path only for a device,
// or a patcher the plug-in host runs: the device file it came from.
bool from_device_file(object *p, qlong *vol, symbol **name) {
    if (jpatcher_getfiletype(p) != gensym("qdev") && !object_method(p, gensym("isinqortilde")))
        return false;
    return object_obex_lookuplong(p, gensym("###pluginvol###"), vol) == QERR_NONE &&
           object_obex_lookupsym(p, gensym("###pluginfilename###"), name) == QERR_NONE && *name;
}

} // namespace

extern "C" {

symbol *jpatcher_getfilepath(object *p) {
    jpatcher *x = qor::patcher_record(p);
    if (!x)
        return gensym("");
    symbol *made = nullptr;
    qlong vol = 0;
    symbol *name = nullptr;
    if (x->vol < 0 && filled(x->filename))
        made = full_path(int16_t(x->vol), x->filename->name);
    else if (x->vol > 0 && from_device_file(p, &vol, &name))
        made = full_path(int16_t(vol), name->name);
    return made ? made : x->filename ? x->filename : gensym("");
}

symbol *jpatcher_getpathname(object *p) {
    jpatcher *x = qor::patcher_record(p);
    symbol *made = nullptr;
    qlong vol = 0;
    symbol *name = nullptr;
    if (x && x->vol < 0)
        made = full_path(int16_t(x->vol), "");
    else if (x && x->vol > 0 && from_device_file(p, &vol, &name))
        made = full_path(int16_t(vol), "");
    return made ? made : gensym("");
}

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
