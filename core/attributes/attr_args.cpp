/*
** core/attributes/attr_args.cpp
** Creation arguments of the form "@name value ...": where the groups
** begin, applying each group to an object as a message, and storing the
** groups in a dictionary.
*/
#include "core/attributes/attr_internal.h"
#include "qor/dictionary.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"

#include <cstdint>

namespace qor {
namespace {

// A group begins at "@" followed by at least one character; a bare "@" is
// an ordinary value.
bool group_start(const atom &a) {
    return a.a_type == ATOM_SYM && a.a_w.w_sym && a.a_w.w_sym->name &&
           a.a_w.w_sym->name[0] == '@' && a.a_w.w_sym->name[1] != '\0';
}

qlong first_group(qlong argc, const atom *argv) {
    if (!argv || argc < 1)
        return argc;
    for (qlong i = 0; i < argc; i++)
        if (group_start(argv[i]))
            return i;
    return argc;
}

// Calls visit(name, count, values) for every group in order.
template <typename F> void for_each_group(qlong argc, atom *argv, F &&visit) {
    qlong i = first_group(argc, argv);
    while (argv && i < argc) {
        qlong next = i + 1;
        while (next < argc && !group_start(argv[next]))
            next++;
        visit(gensym(argv[i].a_w.w_sym->name + 1), next - i - 1, argv + i + 1);
        i = next;
    }
}

} // namespace
} // namespace qor

using namespace qor;

extern "C" {

qlong attr_args_offset(int16_t argc, const atom *argv) { return first_group(argc, argv); }

void attr_args_process(void *x, qlong argc, atom *argv) {
    if (!x)
        return;
    for_each_group(argc, argv, [x](symbol *name, qlong count, atom *values) {
        if (object_attr_usercanset(x, name))
            object_method(x, name, reinterpret_cast<void *>(static_cast<intptr_t>(count)), values);
        else
            error("%s: \"%s\" is not a valid attribute argument", object_classname(x)->name,
                  name->name);
    });
}

void attr_args_dictionary(dictionary *d, qlong argc, atom *argv) {
    if (!d)
        return;
    for_each_group(argc, argv, [d](symbol *name, qlong count, atom *values) {
        if (count == 1)
            dictionary_appendatom(d, name, values);
        else if (count > 1)
            dictionary_appendatoms(d, name, count, values);
    });
}

} // extern "C"
