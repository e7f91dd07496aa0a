/*
** objects/dictionary/dictobj_coll.cpp
** Rows exchanged with a "coll" object, on the main thread: its rows read
** into the dictionary by key, or the dictionary's entries stored into it.
** Only an object of class "coll" bound to its own name is read: the row
** layout of anything else is not this one.
*/
#include "objects/dictionary/dictobj_record.h"

#include "qor/atom.h"
#include "qor/defer.h"
#include "qor/dictobj.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"

#include <cstdio>
#include <vector>

namespace qor::dictobj {

namespace {

// Both directions start on the calling side with a deferred call that carries the coll's name as
// its one argument, and do their work when that call runs. Pulling walks the linked rows of the
// bound coll and edits the dictionary directly, then reports one change. Pushing makes a coll
// object of that name, sends it one "store" message per entry, and frees it.
symbol *sym(const char *s) { return gensym(s); }

// The tests run in order: the object must be good and of class coll before its memory is read as a
// dictobj_coll, and only then is its name compared. Each failure posts an error and returns null.
dictobj_coll *coll_reference(DictObject *x, symbol *name) {
    object *bound = name->thing;
    if (!bound) {
        object_error(&x->ob, "%s is not an object reference", name->name);
        return nullptr;
    }
    auto *coll = reinterpret_cast<dictobj_coll *>(bound);
    if (object_isnogood(bound) || object_classname(bound) != sym("coll") || coll->name != name) {
        object_error(&x->ob, "%s is not a valid coll reference", name->name);
        return nullptr;
    }
    return coll;
}

void deferred_pull(DictObject *x, symbol *, short argc, atom *argv) {
    if (argc < 1 || argv->a_type != ATOM_SYM)
        return;
    dictobj_coll *coll = coll_reference(x, argv->a_w.w_sym);
    if (!coll)
        return;
    for (const dictobj_collrow *row = coll->rows; row; row = row->next) {
        symbol *key = nullptr;
        // A symbol key wins over an integer key when both bits are set, and a row with neither bit
        // is skipped. Integer key 7 becomes the text key "7", so it shares an entry with a symbol
        // key "7", and the later row wins.
        if (row->flags & 2)
            key = row->symkey;
        else if (row->flags & 1) {
            char text[32];
            std::snprintf(text, sizeof text, "%i", static_cast<int>(row->intkey));
            key = sym(text);
        }
        if (!key)
            continue;
        // Deleting comes first so that a row with no atoms removes the entry instead of leaving
        // old values.
        dictionary_deleteentry(x->dict, key);
        if (row->count > 0)
            dictionary_appendatoms(x->dict, key, row->count, row->atoms);
    }
    // Called once after the loop, so a pull of many rows reports a single change.
    dictobj_modify(&x->ob, x->dict);
}

void deferred_push(DictObject *x, symbol *, short argc, atom *argv) {
    if (argc < 1 || argv->a_type != ATOM_SYM)
        return;
    atom args[2];
    args[0] = argv[0];
    atom_setlong(args + 1, 1);
    auto *coll = static_cast<object *>(object_new_typed(sym("box"), sym("coll"), 2, args));
    if (!coll) {
        object_error(&x->ob, "%s is not an object reference", argv->a_w.w_sym->name);
        return;
    }
    for (const atom &k : key_list(x, false)) {
        qlong n = 0;
        atom *v = nullptr;
        if (dictionary_getatoms(x->dict, k.a_w.w_sym, &n, &v) != QERR_NONE || n < 1 || !v)
            continue;
        // The key leads and the values follow: entry a holding 1 2 is sent as store a 1 2. A
        // nested dictionary registered as d1 becomes the two words dictionary d1, and one without
        // a name only the word dictionary.
        std::vector<atom> message{k};
        for (qlong i = 0; i < n; i++) {
            const atom &a = v[i];
            if (a.a_type == ATOM_OBJ && a.a_w.w_obj &&
                object_classname(a.a_w.w_obj) == sym("dictionary")) {
                atom word;
                atom_setsym(&word, sym("dictionary"));
                message.push_back(word);
                if (symbol *name = dictobj_namefromptr(reinterpret_cast<dictionary *>(a.a_w.w_obj))) {
                    atom_setsym(&word, name);
                    message.push_back(word);
                }
            } else {
                message.push_back(a);
            }
        }
        typedmess(coll, sym("store"), qlong(message.size()), message.data());
    }
    // The object made above belongs to this function, so it is freed after the last store.
    object_free(coll);
}

} // namespace

void pull_from_coll_later(DictObject *x, symbol *name) {
    atom a;
    atom_setsym(&a, name);
    defer(x, reinterpret_cast<deferfn>(deferred_pull), sym("pull_from_coll"), 1, &a);
}

void push_to_coll_later(DictObject *x, symbol *name) {
    atom a;
    atom_setsym(&a, name);
    defer(x, reinterpret_cast<deferfn>(deferred_push), sym("push_to_coll"), 1, &a);
}

} // namespace qor::dictobj
