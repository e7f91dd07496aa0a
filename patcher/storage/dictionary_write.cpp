/*
** patcher/storage/dictionary_write.cpp
** Writing a dictionary as a JSON file of type "JSON". The text goes
** through a temporary file put in place in one step, so a failed save
** leaves the file as it was.
*/
#include "files/json/json_file.h"

#include "qor/dictionaryfile.h"
#include "qor/json.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/sysfile.h"
#include "qor/sysmem.h"

extern "C" {

qerr dictionary_write(dictionary *d, const char *name, int16_t path) {
    if (!d || !name || !name[0])
        return QERR_GENERIC;
    qerr err = qor::json_writedictionary_file(d, name, path);
    if (err != QERR_NONE)
        object_error(nullptr, "error %d writing %s", int(err), name);
    return err;
}

} // extern "C"
