/*
** docs/reference/refpage_methods.cpp
** What documentation tools ask of a class's methods and attributes:
** whether a method's description marks it a group reference or keeps it
** out of the reference for an object, and the class's attribute names.
*/
#include "docs/reference/refpage.h"

#include "core/classes/class_record.h"

#include "qor/attr.h"
#include "qor/hashtab.h"
#include "qor/message.h"
#include "qor/symbol.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr qlong UNDOCUMENTEDFOR_MAX = 32;
constexpr size_t HELPNAME_CHARS = 256;

bool marked(object *m, const char *attr) { return object_attr_getlong(m, gensym(attr)) != 0; }

// The help name an object answers for itself, or null when it has no
// "helpname" or answers an empty one.
symbol *own_helpname(object *x) {
    symbol *helpname = gensym("helpname");
    if (!x || !zgetfn(x, helpname))
        return nullptr;
    char name[HELPNAME_CHARS] = "";
    object_method(x, helpname, name);
    name[HELPNAME_CHARS - 1] = '\0';
    return name[0] ? gensym(name) : nullptr;
}

bool undocumented_for(object *x, object *m) {
    symbol *listed[UNDOCUMENTEDFOR_MAX] = {};
    const qlong count = std::min(
        object_attr_getsym_array(m, gensym("undocumentedfor"), UNDOCUMENTEDFOR_MAX, listed),
        UNDOCUMENTEDFOR_MAX);
    if (count <= 0)
        return false;
    symbol *name = own_helpname(x);
    return name && std::find(listed, listed + count, name) != listed + count;
}

} // namespace

extern "C" {

qlong object_refpage_method_is_groupreference(object *, object *m) {
    return m && marked(m, "groupreference") ? 1 : 0;
}

qlong object_refpage_method_is_undocumented(object *x, object *m, qlong flags) {
    if (!m)
        return 0;
    if (marked(m, "undocumented") || marked(m, "obsolete"))
        return 1;
    if (!(flags & qor::REFPAGE_KEEP_MCWRAPPER_METHODS) && marked(m, "mcwrappermethod"))
        return 1;
    if (!(flags & qor::REFPAGE_KEEP_SNAPSHOT_METHODS) && marked(m, "snapshot"))
        return 1;
    return undocumented_for(x, m) ? 1 : 0;
}

qlong class_attr_getnames(qorclass *c, qlong *count, symbol ***names) {
    if (!c || !count || !names || (c->c_flags & CLASS_FLAG_NO_ATTRIBUTE_MESSAGES))
        return 0;
    if (!c->c_attributes)
        return 0;
    qlong n = 0;
    symbol **keys = nullptr;
    hashtab_getkeys(c->c_attributes, &n, &keys);
    *count = n;
    *names = keys;
    return 0;
}

} // extern "C"
