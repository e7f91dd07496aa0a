/*
** files/json/json_file.cpp
** Reading a file of one JSON object into a dictionary, and writing a
** dictionary as a JSON file.
*/
#include "files/json/json_file.h"
#include "files/handles/sysfile_atomic.h"

#include "qor/json.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/sysfile.h"

namespace qor {

// Moves dictionaries to and from files by way of one text handle that holds the whole document.
// Reading loads and closes the file before the parse starts, and writing has the complete text
// before the file is named to the file layer. Each step hands its handle on only on success and
// frees it otherwise, so a caller that gets null or an error code has nothing to free.
qerr json_readtext_file(const char *name, int16_t path, handle *text) {
    *text = nullptr;
    filehandle fh = nullptr;
    qerr err = name ? path_opensysfile(name, path, &fh, PATH_READ_PERM) : qerr(QERR_GENERIC);
    if (err != QERR_NONE)
        return err;
    handle h = sysmem_newhandle(0);
    // Without a handle nothing is read, but the file is already open, so both outcomes go on to
    // the close below.
    err = h ? sysfile_readtextfile(fh, h, 0, SYSFILE_TEXT_LINEFEEDS | SYSFILE_TEXT_TERMINATE)
            : qerr(QERR_OUTOFMEM);
    sysfile_close(fh);
    if (err == QERR_NONE)
        *text = h;
    else if (h)
        sysmem_freehandle(h);
    return err;
}

dictionary *json_readdictionary_file(const char *name, int16_t path) {
    handle text = nullptr;
    if (json_readtext_file(name, path, &text) != QERR_NONE)
        return nullptr;
    dictionary *d = *text ? dictionary_fromjson(*text) : nullptr;
    sysmem_freehandle(text);
    return d;
}

handle json_dictionarytext(dictionary *d) {
    object *writer = d ? jsonwriter_new() : nullptr;
    if (!writer)
        return nullptr;
    handle text = nullptr;
    // The output is detached before the writer is freed because the text is returned after the
    // writer is gone.
    if (jsonwriter_writedictionary(writer, d) == QERR_NONE &&
        jsonwriter_getoutput(writer, &text) == QERR_NONE && text)
        jsonwriter_detachoutput(writer, 1);
    else
        text = nullptr;
    object_free(writer);
    return text;
}

qerr json_writedictionary_file(dictionary *d, const char *name, int16_t path) {
    handle text = json_dictionarytext(d);
    if (!text)
        return QERR_GENERIC;
    qerr err = sysfile_writetext_atomic(name, path, FOURCC('J', 'S', 'O', 'N'), text,
                                        SYSFILE_TEXT_NATIVE);
    sysmem_freehandle(text);
    return err;
}

} // namespace qor
