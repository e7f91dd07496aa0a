#pragma once
// Toolbar definitions and controls made by the tests under fresh names, as
// the interface file's "toolbars" and "controls" sections would make them.
#include "tests/windows/menus/menu_receiver.h"

#include "windows/toolbars/jtoolbar.h"

#include "qor/atom.h"
#include "qor/dictionary.h"
#include "qor/object.h"

#include <vector>

namespace qor::test {

// A toolbar definition of the names.
inline symbol *toolbar_definition(const std::vector<symbol *> &names) {
    std::vector<atom> a(names.size());
    for (size_t i = 0; i < names.size(); i++)
        atom_setsym(&a[i], names[i]);
    symbol *name = fresh_symbol("toolbar");
    jtoolbar_new(name, qlong(a.size()), a.data());
    return name;
}

// A control of the class, labelled with its class name; a length of 0
// leaves the interface file's default.
inline symbol *toolbar_control(const char *classname, qlong length = 0) {
    dictionary *d = dictionary_new();
    symbol *name = fresh_symbol("control");
    dictionary_appendsym(d, gensym("id"), name);
    dictionary_appendsym(d, gensym("classname"), gensym(classname));
    dictionary_appendsym(d, gensym("label"), gensym(classname));
    if (length) {
        dictionary_appendlong(d, gensym("length"), length);
        dictionary_appendlong(d, gensym("minlength"), length);
    }
    qor::jcontrol_fromdictionary(d);
    object_free(&d->d_ob);
    return name;
}

} // namespace qor::test
