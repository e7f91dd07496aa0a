/*
** docs/reference/refpage_names.cpp
** The names reference pages and help files are filed under: an object
** name through the object-name table, the page an object names itself,
** and the help file's name and tab.
*/
#include "docs/reference/refpage.h"

#include "qor/attr.h"
#include "qor/message.h"
#include "qor/nametab.h"
#include "qor/obex.h"
#include "qor/symbol.h"
#include "qor/utils.h"

#include <cstring>

namespace {

constexpr size_t HELPNAME_CHARS = 256;
constexpr size_t REFNAME_CHARS = 512;

bool starts_with(const char *text, const char *prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// Video-module objects keep the names their pages were written under,
// whatever the table calls them now.
bool keeps_own_page(symbol *name) {
    static const char *const kept[] = {"wug.qt.movie", "wug.qt.grab", "wug.qt.record"};
    for (const char *k : kept)
        if (std::strcmp(name->name, k) == 0)
            return true;
    return false;
}

// A multichannel name shares the page of the object it wraps only when
// the table says the wrapper is what implements it; a multichannel
// object of its own keeps its own page.
symbol *multichannel_page(symbol *name, const char *helpname) {
    symbol *file = nametab_filename_for_helpname(gensym(helpname));
    if (!file || std::strcmp(file->name, "mc.wrapper~") != 0)
        return name;
    char page[REFNAME_CHARS];
    snprintf_zero(page, sizeof page, "mc.%s", helpname);
    return gensym(page);
}

symbol *objname2objname_impl(object *, symbol *name) {
    if (keeps_own_page(name))
        return name;
    char helpname[HELPNAME_CHARS] = "";
    if (!nametab_helpname(helpname, name))
        return std::strcmp(name->name, "jpatcher") == 0 ? gensym("patcher") : name;
    if (starts_with(name->name, "mc."))
        return multichannel_page(name, helpname);
    return gensym(helpname);
}

} // namespace

extern "C" {

symbol *object_refpage_objname2objname(symbol *objname) {
    return objname ? objname2objname_impl(nullptr, objname) : nullptr;
}

void object_getrefpagefilename(object *x, char *buf) {
    if (!x || !buf)
        return;
    symbol *name_space = gensym("box");
    void *patcher = nullptr;
    if (object_obex_lookup(x, gensym("#P"), &patcher) == QERR_NONE && patcher) {
        symbol *s = object_attr_getsym(patcher, gensym("classnamespace"));
        name_space = s ? s : gensym("");
    }
    object_getrefpagefilename_ext(x, name_space, buf);
}

void object_getrefpagefilename_ext(object *x, symbol *, char *buf) {
    if (!x || !buf)
        return;
    symbol *refpagename = gensym("refpagename");
    if (!zgetfn(x, refpagename))
        return;
    buf[0] = '\0';
    object_method(x, refpagename, buf);
}

void object_gethelpfilename(object *, char *) {}

symbol *object_gethelpfiletab() { return gensym(""); }

} // extern "C"
