/*
** dataview/console_post_dictionary.cpp
** A dictionary's text as the console shows it: its JSON text with carriage
** returns turned into line feeds and trailing white space removed.
*/
#include "qor/json.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/sysmem.h"

#include <cctype>
#include <cstring>

extern "C" {

qerr dictionary_stringify(struct _dictionary *d, char **text) {
    if (!text)
        return QERR_GENERIC;
    *text = nullptr;
    object *writer = d ? jsonwriter_new() : nullptr;
    if (!writer)
        return QERR_GENERIC;
    handle output = nullptr;
    if (jsonwriter_writedictionary(writer, d) == QERR_NONE)
        jsonwriter_getoutput(writer, &output);
    const char *json = output && *output ? *output : "";
    size_t length = std::strlen(json);
    while (length > 0 && std::isspace(static_cast<unsigned char>(json[length - 1])))
        length--;
    if (char *copy = static_cast<char *>(sysmem_newptr(static_cast<qlong>(length) + 1))) {
        for (size_t i = 0; i < length; i++)
            copy[i] = json[i] == '\r' ? '\n' : json[i];
        copy[length] = 0;
        *text = copy;
    }
    object_free(writer);
    return *text ? QERR_NONE : QERR_GENERIC;
}

} // extern "C"
