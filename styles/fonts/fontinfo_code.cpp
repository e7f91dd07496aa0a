/*
** styles/fonts/fontinfo_code.cpp
** The legacy font table written out as C source rows, so that a table
** grown through "fontinfo" messages can become the built-in one.
*/
#include "styles/fonts/font_tables.h"

#include "core/utilities/c_edge.h"
#include "files/handles/sysfile_atomic.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/sysmem.h"

#include <cstring>
#include <string>

namespace {

constexpr uint32_t text_type = FOURCC('T', 'E', 'X', 'T');

void add_row(int16_t number, symbol *name, void *arg) {
    auto &code = *static_cast<std::string *>(arg);
    code += "    {" + std::to_string(number) + ", \"";
    for (const char *c = name->name; *c; ++c) {
        if (*c == '"' || *c == '\\')
            code += '\\';
        code += *c;
    }
    code += "\"},\n";
}

// The folder and file a name stands for: a bare name lies in the default
// folder, anything else is a path name.
bool place(object *x, const char *name, int16_t *path, char *file) {
    if (!name[0] || std::strlen(name) >= PATH_FILENAME_MAX) {
        object_error(x, "fontinfomakecode: bad file name \"%s\"", name);
        return false;
    }
    if (!std::strchr(name, '/') && !std::strchr(name, ':')) {
        *path = path_getdefault();
        std::strcpy(file, name);
    } else {
        *path = 0;
        path_frompathname(name, path, file);
    }
    if (*path && file[0])
        return true;
    object_error(x, "fontinfomakecode: no folder for \"%s\"", name);
    return false;
}

qerr write_code(const std::string &code, const char *file, int16_t path) {
    handle h = sysmem_newhandle(qlong(code.size()));
    if (!h)
        return QERR_OUTOFMEM;
    std::memcpy(*h, code.data(), code.size());
    const qerr err = qor::sysfile_writetext_atomic(file, path, text_type, h, SYSFILE_TEXT_NATIVE);
    sysmem_freehandle(h);
    return err;
}

} // namespace

void fontinfo_makecode(object *x, symbol *filename) {
    char file[PATH_FILENAME_MAX] = "";
    int16_t path = 0;
    if (!filename || !place(x, filename->name, &path, file))
        return;
    qor::edge([&] {
        std::string code = "static const struct { short number; const char *name; } "
                           "s_fontinfotable[] = {\n";
        if (!qor::fontinfo_each(add_row, &code)) {
            object_error(x, "fontinfomakecode: no font table");
            return;
        }
        code += "};\n";
        if (qerr err = write_code(code, file, path))
            object_error(x, "fontinfomakecode: error %ld writing %s", long(err), file);
    });
}

void fontinfo_makefile(object *, symbol *) {}
