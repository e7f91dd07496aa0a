/*
** patcher/patcher_modernui.cpp
** The "modernui" mark of a patcher document's "appversion" dictionary.
*/
#include "patcher/patcher_modernui.h"

#include "qor/object.h"
#include "qor/symbol.h"

extern "C" {

// Reads the number stored under "modernui" inside a document's "appversion" dictionary, where the
// document is the one given or else the dictionary bound to "#PD". With neither, the answer is 1;
// a document without "appversion" gives 0.
qlong jpatcher_dictionary_modernui(dictionary *document) {
    static symbol *const loading = gensym("#PD");
    static symbol *const dictionary_class = gensym("dictionary");
    static symbol *const appversion = gensym("appversion");
    static symbol *const modernui = gensym("modernui");
    if (!document) {
        object *bound = loading->thing;
        if (!bound || object_isnogood(bound) || !object_classname_compare(bound, dictionary_class))
            return 1;
        document = reinterpret_cast<dictionary *>(bound);
    }
    object *version = nullptr;
    if (dictionary_getdictionary(document, appversion, &version) != 0 || !version)
        return 0;
    // Starts at 0, so a lookup that stores nothing answers 0.
    qlong value = 0;
    dictionary_getlong(reinterpret_cast<dictionary *>(version), modernui, &value);
    return value;
}

} // extern "C"
