/*
** patcher/storage/dictionary_write.cpp
** Writing a dictionary as a JSON file of type "JSON". The text goes
** through a temporary file put in place in one step, so a failed save
** leaves the file as it was.
*/
#include "files/handles/sysfile_atomic.h"

#include "qor/dictionaryfile.h"
#include "qor/json.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/sysfile.h"
#include "qor/sysmem.h"

namespace {

constexpr uint32_t kJsonType = FOURCC('J', 'S', 'O', 'N');

// The dictionary's JSON text, the caller's to free; null when it cannot
// be had.
handle json_text(dictionary *d) {
    object *writer = jsonwriter_new();
    if (!writer)
        return nullptr;
    handle text = nullptr;
    if (jsonwriter_writedictionary(writer, d) != QERR_NONE ||
        jsonwriter_getoutput(writer, &text) != QERR_NONE || !text)
        text = nullptr;
    else
        jsonwriter_detachoutput(writer, 1);
    object_free(writer);
    return text;
}

} // namespace

extern "C" {

qerr dictionary_write(dictionary *d, const char *name, int16_t path) {
    if (!d || !name || !name[0])
        return QERR_GENERIC;
    handle text = json_text(d);
    if (!text)
        return QERR_GENERIC;
    qerr err = qor::sysfile_writetext_atomic(name, path, kJsonType, text, SYSFILE_TEXT_NATIVE);
    sysmem_freehandle(text);
    if (err != QERR_NONE)
        object_error(nullptr, "error %d writing %s", int(err), name);
    return err;
}

} // extern "C"
