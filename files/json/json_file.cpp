/*
** files/json/json_file.cpp
** Reading a file of one JSON object into a dictionary.
*/
#include "files/json/json_file.h"

#include "qor/path.h"
#include "qor/sysfile.h"
#include "qor/sysmem.h"

namespace qor {

dictionary *json_readdictionary_file(const char *name, int16_t path) {
    filehandle fh = nullptr;
    if (!name || path_opensysfile(name, path, &fh, PATH_READ_PERM) != QERR_NONE)
        return nullptr;
    handle text = sysmem_newhandle(0);
    qerr err = QERR_OUTOFMEM;
    if (text)
        err = sysfile_readtextfile(fh, text, 0, SYSFILE_TEXT_LINEFEEDS | SYSFILE_TEXT_TERMINATE);
    sysfile_close(fh);
    dictionary *d = nullptr;
    if (err == QERR_NONE && *text)
        d = dictionary_fromjson(*text);
    if (text)
        sysmem_freehandle(text);
    return d;
}

} // namespace qor
