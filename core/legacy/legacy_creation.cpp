/*
** core/legacy/legacy_creation.cpp
** The built-in creation list: an old-style receiver whose selectors are
** class names and whose functions are constructors. The built-in object
** classes fill it; until they do it holds no entry.
*/
#include "core/legacy/legacy_creation.h"

#include "core/legacy/legacy_install.h"

extern "C" {
object *g_qor_newest = nullptr;
}

namespace qor {
namespace {

// Entry 0 stands where a class list keeps its class entry; it carries no
// mark, so dispatch treats the receiver as an old-style object.
messlist g_creation_list[2] = {};
object g_creation_receiver = {&g_creation_list[1], OBJECT_MAGIC, nullptr, nullptr};

} // namespace

object *legacy_creation_receiver() { return &g_creation_receiver; }

messlist *legacy_creation_entry_from(symbol *classname, int first) {
    if (!classname)
        return nullptr;
    int n = 1;
    for (messlist *m = g_creation_receiver.o_messlist; m->m_sym; ++m, ++n)
        if (n >= first && m->m_sym == classname)
            return m;
    return nullptr;
}

messlist *legacy_creation_entry(symbol *classname) {
    return legacy_creation_entry_from(classname, 1);
}

int16_t legacy_install_path() { return install_loadingpath(); }

} // namespace qor
