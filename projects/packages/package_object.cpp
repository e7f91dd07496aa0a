/*
** projects/packages/package_object.cpp
** The "packages" object: the one instance through which a patch asks for
** the full names of the package folders of a name ("getsubpaths").
*/
#include "projects/packages/package_table.h"
#include "projects/projects_entries.h"

#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/class.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/symbol.h"

#include <mutex>
#include <vector>

namespace qor::packages {
namespace {

struct t_packages {
    object p_ob;
};

object *s_instance = nullptr;

// getsubpaths name [flags]: a new atomarray of full names into the return
// atom; the atom as it was when there is none; -1 without a name.
qerr packages_getsubpaths(t_packages *, symbol *, qlong argc, atom *argv, atom *rv) {
    if (argc < 1 || !argv || atom_gettype(argv) != ATOM_SYM) {
        if (rv)
            atom_setlong(rv, -1);
        return QERR_NONE;
    }
    const qlong flags = argc > 1 ? atom_getlong(argv + 1) : 0;
    const std::vector<int16_t> found = subpaths(atom_getsym(argv)->name, flags);
    if (found.empty() || !rv)
        return QERR_NONE;
    std::vector<atom> names;
    char full[PATH_CHARS_MAX];
    for (int16_t id : found)
        if (path_topathname(id, nullptr, full) == QERR_NONE) {
            names.emplace_back();
            atom_setsym(&names.back(), gensym(full));
        }
    atom_setobj(rv, atomarray_new(qlong(names.size()), names.data()));
    return QERR_NONE;
}

void packages_free(t_packages *) {}

} // namespace

void object_register() {
    static std::once_flag once;
    std::call_once(once, [] {
        qorclass *c = class_new("packages", nullptr, as_method(packages_free), sizeof(t_packages),
                                nullptr, 0);
        if (!c)
            return;
        class_addmethod(c, as_method(packages_getsubpaths), "getsubpaths", ATOM_GIMMEBACK, 0);
        class_register(gensym("nobox"), c);
        s_instance = static_cast<object *>(object_alloc(c));
    });
}

object *instance() { return s_instance; }

} // namespace qor::packages
