/*
** files/json/json_services.cpp
** The JSON reader and writer as the rest of the system calls them. Least
** form: the readers and writers are objects of the "nobox" classes
** "jsonreader" and "jsonwriter", driven by message; until those classes
** are registered none can be made, and callers take the "no writer" and
** "no reader" paths they already have. The classes themselves come with
** this subsystem's JSON parts.
*/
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

object *jsonreader_new(void) { return make("jsonreader"); }

qerr jsonreader_parse(object *reader, const char *text, atom *value) {
    if (!reader || !text || !value)
        return QERR_GENERIC;
    return as_result(object_method(reader, gensym("parse"), text, value));
}

object *jsonwriter_new(void) { return make("jsonwriter"); }

qerr jsonwriter_writedictionary(object *writer, struct _dictionary *d) {
    if (!writer || !d)
        return QERR_GENERIC;
    return as_result(object_method(writer, gensym("writedictionary"), d));
}

qerr jsonwriter_writeatomarray(object *writer, struct _atomarray *a) {
    if (!writer || !a)
        return QERR_GENERIC;
    return as_result(object_method(writer, gensym("writeatomarray"), a));
}

qerr jsonwriter_getoutput(object *writer, handle *out) {
    if (!writer || !out)
        return QERR_GENERIC;
    return as_result(object_method(writer, gensym("getoutput"), out));
}

qerr jsonwriter_detachoutput(object *writer, qlong detach) {
    if (!writer)
        return QERR_GENERIC;
    return as_result(object_method(writer, gensym("detachoutput"), detach));
}

} // extern "C"
