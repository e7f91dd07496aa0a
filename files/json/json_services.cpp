/*
** files/json/json_services.cpp
** The JSON reader as the rest of the system calls it: an object of the
** "nobox" class "jsonreader", made by class name and driven by message,
** so that whatever class answers to that name serves every caller.
*/
#include "files/files_entries.h"

#include "qor/json.h"
#include "qor/class.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"

namespace {

object *make(const char *classname) {
    symbol *nobox = gensym("nobox");
    symbol *name = gensym(classname);
    // Never loads: no external object provides these classes.
    if (!class_getifloaded(nobox, name))
        return nullptr;
    return static_cast<object *>(object_new(nobox, name));
}

qerr as_result(void *r) { return static_cast<qerr>(reinterpret_cast<intptr_t>(r)); }

} // namespace

extern "C" {

object *jsonreader_new(void) {
    jsonreader_initclass();
    return make("jsonreader");
}

qerr jsonreader_parse(object *reader, const char *text, atom *value) {
    if (!reader || !text || !value)
        return QERR_GENERIC;
    return as_result(object_method(reader, gensym("parse"), text, value));
}

} // extern "C"
