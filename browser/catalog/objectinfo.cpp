/*
** browser/catalog/objectinfo.cpp
** The object-info classes of the category lists and the digest each row
** shows, taken from its catalogue entry or, failing that, once from the
** class's reference information.
*/
#include "browser/catalog/objectinfo.h"

#include "boxes/base/boxes_hooks.h"
#include "core/classes/class_record.h"

#include "qor/attr.h"
#include "qor/class.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <cstddef>
#include <cstring>
#include <mutex>

namespace {

// Both classes stay null until objectinfo_initclasses has run. The creators below test for that
// and return null instead of allocating.
qorclass *g_obc_class = nullptr;
qorclass *g_query_class = nullptr;

symbol *sym(const char *text) { return gensym(text); }

void *obc_info_new() { return g_obc_class ? object_alloc(g_obc_class) : nullptr; }
void *query_info_new() { return g_query_class ? object_alloc(g_query_class) : nullptr; }

void info_getname(_objectinfo *x, symbol **out) {
    if (out)
        *out = x->name;
}

// The caller's buffer holds a reference page's name.
void info_refpagename(_objectinfo *x, char *out) {
    // The buffer must hold at least 256 bytes: strncpy fills up to 255, padding with zeros, and
    // returns its destination, so the index ends the text at byte 255. A name of 300 characters is
    // cut to 255.
    if (out)
        std::strncpy(out, x->name ? x->name->name : "", 255)[255] = 0;
}

qorclass *make(const char *name, method creator) {
    qorclass *c = class_new(name, creator, nullptr, sizeof(_objectinfo), nullptr, 0);
    if (!c)
        return nullptr;
    class_addmethod(c, qor::as_method(info_getname), "getname", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(info_getname), "getmsgname", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(info_refpagename), "refpagename", ATOM_CANT, 0);
    class_addattr(c, attr_offset_new(sym("dragrole"), sym("symbol"), 0, nullptr, nullptr,
                                     offsetof(_objectinfo, dragrole)));
    // objectinfo_new looks the class up under the same "nobox", so the two must change together.
    class_register(sym("nobox"), c);
    return c;
}

} // namespace

void objectinfo_initclasses() {
    static std::once_flag once;
    // A class that could not be made stays null, as later calls do not try again.
    std::call_once(once, [] {
        g_obc_class = make("obc_objectinfo", qor::as_method(obc_info_new));
        g_query_class = make("objectinfo_", qor::as_method(query_info_new));
    });
}

_objectinfo *objectinfo_new(const char *classname, symbol *name) {
    objectinfo_initclasses();
    auto *x = static_cast<_objectinfo *>(object_new(sym("nobox"), sym(classname)));
    if (!x)
        return nullptr;
    // The entry is not set here. A row that has one needs it before its first objectinfo_digest,
    // which does not look again.
    x->name = name;
    x->dragrole = sym("object");
    x->classnamespace = sym("box");
    x->visible = 1;
    return x;
}

symbol *objectinfo_digest(_objectinfo *x) {
    if (!x->digest_known) {
        // Marked before the search, so a row without a digest also remembers its null and the
        // reference information is not asked again.
        x->digest_known = 1;
        const char *text = nullptr;
        // An empty digest counts as missing and lets the search go on to the reference
        // information.
        if (x->entry && dictionary_getstring(x->entry, sym("digest"), &text) == QERR_NONE && text && *text)
            x->digest = sym(text);
        auto refinfo = qor::boxes_hooks().class_refinfo;
        if (!x->digest && refinfo && x->name)
            if (dictionary *info = refinfo(x->classnamespace ? x->classnamespace : sym("box"), x->name))
                if (dictionary_getstring(info, sym("digest"), &text) == QERR_NONE && text && *text)
                    x->digest = sym(text);
    }
    return x->digest;
}
