/*
** runtime/application/interface/interface_keycommands.cpp
** Key commands: records defined per context and key by start-up files,
** looked up by the patcher view's key handling, their instruction texts,
** the key that inserts an object of a class, and whether a record may
** run in a patcher of a namespace.
*/
#include "runtime/application/interface/interface.h"
#include "runtime/application/application_record.h"
#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/class.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using qor::ApplicationObject;

symbol *sym(const char *name) { return gensym(name); }

// Records live for the process: a replaced one may still be held by a
// view that looked it up, so every record made is kept here.
struct KeyCommands {
    std::unordered_map<symbol *, std::unordered_map<symbol *, atomarray *>> contexts;
    std::unordered_map<symbol *, symbol *> insertobj; // class name to key
    std::unordered_map<atomarray *, symbol *> instructions;
    std::vector<atomarray *> made;
};

KeyCommands &tables() {
    static auto *t = new KeyCommands; // until exit
    return *t;
}

// Keys are often digits, which arrive as numbers.
symbol *key_of(const atom &a) {
    switch (atom_gettype(&a)) {
    case ATOM_SYM:
        return atom_getsym(&a);
    case ATOM_LONG:
        return gensym(std::to_string(atom_getlong(&a)).c_str());
    default:
        return nullptr;
    }
}

atomarray *record_at(symbol *context, symbol *key) {
    auto &contexts = tables().contexts;
    auto c = contexts.find(context);
    if (!context || !key || c == contexts.end())
        return nullptr;
    auto r = c->second.find(key);
    return r == c->second.end() ? nullptr : r->second;
}

// The record: the count of the action's arguments, 0, the action, then
// the arguments.
atomarray *record_new(qlong argc, atom *argv) {
    std::vector<atom> atoms(static_cast<size_t>(argc + 2));
    atom_setlong(&atoms[0], argc - 1);
    atom_setlong(&atoms[1], 0);
    for (qlong i = 0; i < argc; ++i)
        atoms[static_cast<size_t>(i + 2)] = argv[i];
    atomarray *record = atomarray_new(static_cast<qlong>(atoms.size()), atoms.data());
    if (record)
        tables().made.push_back(record);
    return record;
}

void qor_definecommand(ApplicationObject *, symbol *, qlong argc, atom *argv) {
    if (argc < 3)
        return;
    symbol *key = key_of(argv[0]);
    symbol *context = key_of(argv[1]);
    if (!key || !context)
        return;
    atomarray *record = record_new(argc - 2, argv + 2);
    if (!record)
        return;
    tables().contexts[context][key] = record;
    // The class name is the fourth atom, present only with an argument.
    if (argc > 3 && atom_getsym(argv + 2) == sym("insertobj"))
        if (symbol *classname = key_of(argv[3]))
            tables().insertobj[classname] = key;
}

qerr qor_lookupcommand(ApplicationObject *, symbol *, qlong argc, atom *argv, atom *rv) {
    if (!rv)
        return QERR_NONE;
    atom_setsym(rv, sym(""));
    if (argc >= 2)
        if (atomarray *record = record_at(key_of(argv[0]), key_of(argv[1])))
            atom_setobj(rv, record);
    return QERR_NONE;
}

void qor_definecommandinstructions(ApplicationObject *, symbol *, qlong argc, atom *argv) {
    if (argc < 3)
        return;
    if (atomarray *record = record_at(key_of(argv[0]), key_of(argv[1])))
        if (symbol *text = key_of(argv[2]))
            tables().instructions[record] = text;
}

qerr qor_lookupcommandinstructions(ApplicationObject *, symbol *, qlong argc, atom *argv,
                                   atom *rv) {
    if (!rv)
        return QERR_NONE;
    atom_setsym(rv, sym(""));
    if (argc < 2)
        return QERR_NONE;
    atomarray *record = record_at(key_of(argv[0]), key_of(argv[1]));
    auto &texts = tables().instructions;
    auto found = record ? texts.find(record) : texts.end();
    if (found != texts.end())
        atom_setsym(rv, found->second);
    return QERR_NONE;
}

symbol *record_symbol(atomarray *record, qlong index) {
    atom a;
    if (atomarray_getindex(record, index, &a) != QERR_NONE || atom_gettype(&a) != ATOM_SYM)
        return nullptr;
    return atom_getsym(&a);
}

} // namespace

namespace qor {

void application_addkeycommandmessages(qorclass *c) {
    class_addmethod(c, as_method(qor_definecommand), "definecommand", ATOM_GIMME, 0);
    class_addmethod(c, as_method(qor_lookupcommand), "lookupcommand", ATOM_GIMMEBACK, 0);
    class_addmethod(c, as_method(qor_definecommandinstructions), "definecommandinstructions",
                    ATOM_GIMME, 0);
    class_addmethod(c, as_method(qor_lookupcommandinstructions), "lookupcommandinstructions",
                    ATOM_GIMMEBACK, 0);
    application_addshortcutmessages(c);
}

} // namespace qor

extern "C" {

void interface_keycommand_keys(symbol *context, qlong *count, symbol ***keys) {
    *count = 0;
    *keys = nullptr;
    auto &contexts = tables().contexts;
    auto c = context ? contexts.find(context) : contexts.end();
    if (c == contexts.end() || c->second.empty())
        return;
    std::vector<symbol *> found;
    for (const auto &entry : c->second)
        found.push_back(entry.first);
    std::sort(found.begin(), found.end(),
              [](symbol *a, symbol *b) { return std::strcmp(a->name, b->name) < 0; });
    *keys = static_cast<symbol **>(sysmem_newptr(qlong(found.size() * sizeof(symbol *))));
    if (!*keys)
        return;
    std::copy(found.begin(), found.end(), *keys);
    *count = qlong(found.size());
}

symbol *interface_lookupinsertobj(symbol *classname) {
    auto &table = tables().insertobj;
    auto found = classname ? table.find(classname) : table.end();
    return found == table.end() ? nullptr : found->second;
}

qlong interface_keycommand_enabled(object *record, symbol *name_space) {
    auto *r = reinterpret_cast<atomarray *>(record);
    symbol *action = r ? record_symbol(r, 2) : nullptr;
    if (!action)
        return 0;
    if (action == sym("keycommandmenu") || action == sym("zoomkey") || name_space == sym("box"))
        return 1;
    if (action != sym("insertobj") || !name_space)
        return 0;
    symbol *classname = record_symbol(r, 3);
    return classname && class_getifloaded(name_space, classname) ? 1 : 0;
}

} // extern "C"
