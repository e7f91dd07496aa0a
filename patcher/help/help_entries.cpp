/*
** patcher/help/help_entries.cpp
** The help, reference-page and search entry points, and the interface
** font name. Help is only reported: help patchers and reference pages
** are opened by the documentation itself.
*/
#include "qor/help.h"

#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/class.h"
#include "qor/eventcontext.h"
#include "qor/nametab.h"
#include "qor/charset.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/preferences.h"
#include "qor/symbol.h"
#include "qor/utils.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Names of classes come from outside text; longer ones are not names.
constexpr size_t kNameMax = 511;

std::string help_name(const char *classname) {
    symbol *s = gensym(classname);
    char name[256] = "";
    if (nametab_helpname(name, s) && name[0])
        return name;
    if (qorclass *c = class_getifloaded(gensym("box"), s))
        if (symbol *file = c->c_filename; file && file->name[0])
            return file->name;
    return classname;
}

} // namespace

extern "C" {

void classname_openhelp(const char *classname) {
    if (!classname || !classname[0] || std::strlen(classname) > kNameMax)
        return;
    error("no help file found for %s", help_name(classname).c_str());
}

void object_openhelp(object *x) {
    symbol *name = x ? object_classname(x) : nullptr;
    if (!name || !name->name[0])
        return;
    eventcontext_begin(EVENTCONTEXT_HELP, 0, nullptr, x);
    classname_openhelp(name->name);
    eventcontext_end();
}

void object_openrefpage(object *) {}
void classname_openrefpage(const char *) {}
void classname_openrefpage_ext(symbol *, const char *) {}
qerr openhelp(const char *) { return QERR_GENERIC; }
qerr openrefpage(const char *) { return QERR_GENERIC; }
void openrefbar(const char *) {}
void object_openquery(object *) {}

void classname_openquery(const char *text) {
    if (!text || std::strlen(text) > 2047)
        return;
    std::vector<char> encoded(3 * std::strlen(text) + 1);
    if (charset_urlencode(text, encoded.data()) != QERR_NONE)
        return;
    std::string search = std::string("#search/") + encoded.data();
    atom a;
    atom_setsym(&a, gensym(search.c_str()));
    // Without the documentation browser nothing opens.
    if (class_getifloaded(gensym("nobox"), gensym("unibrowser")))
        if (object *browser =
                static_cast<object *>(object_new_typed(gensym("nobox"), gensym("unibrowser"), 1, &a)))
            (void)browser;
}

symbol *systemfontsym(void) {
    symbol *s = preferences_getsystemfontname();
    return s ? s : gensym("Lato Regular");
}

const char *systemfontname(void) { return quotestring(systemfontsym()->name); }

} // extern "C"
