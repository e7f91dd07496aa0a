/*
** patcher/document/document_version.cpp
** The version a document was saved by: the mark a document without one
** is read as, and the major version the boxes of a paste ask for.
*/
#include "patcher/document/patcher_document.h"

#include "qor/dictionary.h"
#include "qor/legacy.h"
#include "qor/object.h"
#include "qor/symbol.h"

extern "C" {

dictionary *jpatcher_fallback_version(void) {
    dictionary *d = dictionary_new();
    if (!d)
        return nullptr;
    dictionary_appendlong(d, gensym("major"), 5);
    dictionary_appendlong(d, gensym("minor"), 0);
    dictionary_appendlong(d, gensym("revision"), 0);
    dictionary_appendsym(d, gensym("architecture"), gensym("x86"));
    return d;
}

qlong jpatcher_dictionary_version(void) {
    object *bound = gensym("#PD")->thing;
    object *version = nullptr;
    qlong major = 0;
    if (bound && !object_isnogood(bound) && object_classname(bound) == gensym("dictionary") &&
        dictionary_getdictionary(reinterpret_cast<dictionary *>(bound), gensym("appversion"),
                                 &version) == QERR_NONE &&
        version &&
        dictionary_getlong(reinterpret_cast<dictionary *>(version), gensym("major"), &major) ==
            QERR_NONE)
        return major;
    return (qorversion() >> 8) & 0xf;
}

} // extern "C"
