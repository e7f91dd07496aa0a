/*
** patcher/naming/patcher_describe.cpp
** The texts that describe a patcher: how it is held (for search results),
** its name string (menus and help lookups) and the name its help is
** looked up by.
*/
#include "patcher/naming/naming_internal.h"
#include "patcher/naming/patcher_naming.h"

#include "core/classes/class_record.h"

#include "patcher/patchers/patcher_internal.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/fileformat.h"
#include "qor/locatefile.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/utils.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Builds each text from the patcher's record and the box around it, then cuts it to fit the
// caller's buffer. The help name starts from the name string and keeps it only if a help file of
// that name is found, so a change to the name string also changes which help opens. Null symbols
// and empty ones are treated alike, as not set.
bool filled(symbol *s) { return s && s->name[0]; }

void copy_cut(char *dst, qlong capacity, const std::string &src) {
    if (!dst || capacity <= 0)
        return;
    // One byte is kept for the closing zero: a capacity of 5 turns "patcher" into "patc".
    size_t n = std::min(src.size(), static_cast<size_t>(capacity - 1));
    std::memcpy(dst, src.data(), n);
    dst[n] = 0;
}

void strip_document_suffix(char *name) {
    uint32_t types[TYPELIST_MAX];
    int16_t count = 0;
    typelist_make(types, TYPELIST_DOCUMENTS, &count);
    fileformat_stripsuffix(name, types, count);
}

bool found_on_path(const std::string &name) {
    if (name.size() > JPATCHER_NAME_MAX)
        return false;
    // The search gets a writable copy, so the caller's string stays as it was for the second
    // suffix it tries.
    char text[JPATCHER_NAME_MAX + 1];
    std::snprintf(text, sizeof text, "%s", name.c_str());
    int16_t path = 0;
    uint32_t type = 0;
    return locatefile_extended(text, &path, &type, nullptr, 0) == QERR_NONE;
}

} // namespace

extern "C" {

void jpatcher_getdescription(object *p, char *text, qlong capacity) {
    jpatcher *x = qor::patcher_record(p);
    std::string out;
    if (x && x->box) {
        symbol *cls = object_classname(x->box);
        if (cls == gensym("newobj")) {
            if (filled(x->filename)) {
                out = std::string("abstraction ") + x->filename->name;
            } else {
                std::string t = qor::naming_boxtext(x->box);
                size_t space = t.find(' ');
                // Drops the first word of the box text: "p filter 2" gives "subpatcher filter 2".
                // Text without a space gives "subpatcher " alone, and a patcher without a box
                // gives an empty text.
                out = "subpatcher ";
                if (space != std::string::npos)
                    out += t.substr(space + 1);
            }
        } else {
            out = std::string(cls->name) + " " + (filled(x->filename) ? x->filename->name : "");
        }
    }
    copy_cut(text, capacity, out);
}

void jpatcher_namestring(object *p, char *text) {
    if (!text)
        return;
    jpatcher *x = qor::patcher_record(p);
    if (x && filled(x->name)) {
        // The name wins over the title, and only the name loses a document suffix; a title is
        // shown as written.
        copy_cut(text, JPATCHER_NAME_MAX + 1, x->name->name);
        strip_document_suffix(text);
    } else if (x && filled(x->title)) {
        copy_cut(text, JPATCHER_NAME_MAX + 1, x->title->name);
    } else {
        std::strcpy(text, "patcher");
    }
}

void jpatcher_helpname(object *p, char *text) {
    if (!text)
        return;
    jpatcher_namestring(p, text);
    jpatcher *x = qor::patcher_record(p);
    if (!x || !x->box)
        return;
    std::string base = text;
    if (found_on_path(base + ".qorhelp") || found_on_path(base + ".help"))
        return;
    symbol *cls = object_classname(x->box);
    // No help file bears the patcher's name, so the class of its box stands in, with "patcher" for
    // a "newobj" box.
    copy_cut(text, JPATCHER_NAME_MAX + 1, cls == gensym("newobj") ? "patcher" : cls->name);
}

} // extern "C"
