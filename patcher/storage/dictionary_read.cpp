/*
** patcher/storage/dictionary_read.cpp
** Reading a dictionary from a JSON file: the whole file as text, parsed
** by a JSON reader; a parse error is told in the system log with the
** file's name.
*/
#include "files/json/json_file.h"

#include "qor/class.h"
#include "qor/dictionaryfile.h"
#include "qor/json.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysfile.h"
#include "qor/sysmem.h"

#include <memory>

namespace {

struct HandleFree {
    void operator()(char **h) const { sysmem_freehandle(h); }
};
struct ObjectFree {
    void operator()(object *x) const { object_free(x); }
};

} // namespace

extern "C" {

qerr dictionary_read(const char *name, int16_t path, dictionary **d) {
    if (!d)
        return QERR_GENERIC;
    *d = nullptr;
    if (!name)
        return QERR_GENERIC;
    handle read = nullptr;
    qerr err = qor::json_readtext_file(name, path, &read);
    if (err != QERR_NONE)
        return err;
    std::unique_ptr<char *, HandleFree> text(read);
    std::unique_ptr<object, ObjectFree> reader(jsonreader_new());
    if (!reader)
        return QERR_GENERIC;
    atom value{};
    err = jsonreader_parse(reader.get(), *text, &value);
    if (err != QERR_NONE) {
        char why[JSONREADER_ERRORSTRING_MAX];
        jsonreader_errorstring(reader.get(), *text, why);
        cpost("dictionary_read error in %s:\n", name);
        cpost("%s", why);
        cpost("\n");
        return err;
    }
    if (value.a_type == ATOM_OBJ && value.a_w.w_obj) {
        if (object_classname(value.a_w.w_obj) == gensym("dictionary"))
            *d = reinterpret_cast<dictionary *>(value.a_w.w_obj);
        else
            object_free(value.a_w.w_obj);
    }
    return QERR_NONE;
}

} // extern "C"
