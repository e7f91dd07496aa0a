/*
** browser/collections/collection.cpp
** The collection object: its name, kind and contents, its dictionary form
** and its file. The file "<name>.qorcoll" holds, in this key order:
**
**   {"name": "<name>", "type": "filelist" | "query", "contents": [...]}
**
** A container is only ever written inside a list file; its members are
** dictionaries of the same three keys. The name becomes a file name, so
** a name that could reach outside its folder is refused before any file
** is touched.
*/
#include "browser/collections/collections.h"
#include "browser/collections/collection_internal.h"

#include "qor/atom.h"
#include "qor/class.h"
#include "qor/dictionaryfile.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/stringobj.h"
#include "qor/symbol.h"

#include "core/classes/class_record.h"

#include <cstdio>
#include <cstring>

// Holds one named set of atoms and carries it between memory, dictionary and file. On the way in,
// collection_fromdictionary reads the three keys and collection_new takes its own copy of each
// usable atom through content_atom. On the way out, collection_getcontents copies the atoms again,
// collection_todictionary wraps them and collection_write puts the result in a file and notifies
// the manager. Containers nest: their members are collections inside the contents vector, built
// from dictionaries when read and turned back into dictionaries when written.
struct _collection {
    object ob;
    symbol *name;
    qlong kind;
    std::vector<atom> *contents; // owns the objects it holds
};

namespace qor::collections {
namespace {

qorclass *s_class = nullptr;

// The type and null tests come first, so object_classname gets a real object. The class is told by
// comparing name symbols as pointers, which works because gensym gives one symbol per spelling.
bool is_text_object(const atom &a) {
    return atom_gettype(&a) == ATOM_OBJ && atom_getobj(&a) &&
           object_classname(atom_getobj(&a)) == gensym("string");
}

bool is_dictionary(const atom &a) {
    return atom_gettype(&a) == ATOM_OBJ && atom_getobj(&a) &&
           object_classname(atom_getobj(&a)) == gensym("dictionary");
}

bool is_collection(const atom &a) {
    return atom_gettype(&a) == ATOM_OBJ && atom_getobj(&a) &&
           object_classname(atom_getobj(&a)) == gensym("collection");
}

// Frees the text objects and member collections the vector owns; numbers and symbols hold nothing
// to release. The vector itself stays, empty, for collection_free to delete.
void free_contents(collection *x) {
    if (!x->contents)
        return;
    for (atom &a : *x->contents)
        if (atom_gettype(&a) == ATOM_OBJ && atom_getobj(&a))
            object_free(atom_getobj(&a));
    x->contents->clear();
}

void *collection_alloc() {
    // The first allocation may come before anyone has registered the classes, so it triggers the
    // registration that sets s_class.
    if (!s_class)
        collection_initclass();
    auto *x = static_cast<collection *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    // The object comes from object_alloc as a block of the class's size, with no C++ constructor
    // run on its fields. That is why the vector is a pointer made here and deleted in
    // collection_free.
    x->contents = new std::vector<atom>;
    return x;
}

void collection_free(collection *x) {
    free_contents(x);
    delete x->contents;
    x->contents = nullptr;
}

// A copy of one atom for the contents, or false when it is dropped.
bool content_atom(const atom &a, qlong kind, atom &out) {
    // Numbers and symbols are copied by value, objects need a copy of their own, and any other
    // atom type is dropped.
    switch (atom_gettype(&a)) {
    case ATOM_LONG:
    case ATOM_FLOAT:
    case ATOM_SYM:
        out = a;
        return true;
    case ATOM_OBJ:
        break;
    default:
        return false;
    }
    auto *o = static_cast<object *>(atom_getobj(&a));
    if (is_text_object(a)) {
        // The new text object belongs to the collection being filled, so the source array can be
        // freed independently of it.
        object *copy = reinterpret_cast<object *>(string_new(string_getptr(reinterpret_cast<stringobj *>(o))));
        if (!copy)
            return false;
        atom_setobj(&out, copy);
        return true;
    }
    // Dictionaries count as members in a container alone; in a file list or a query they fall
    // through to the final return and are dropped.
    if (kind == COLLECTION_KIND_CONTAINER && is_dictionary(a)) {
        collection *member = collection_fromdictionary(reinterpret_cast<dictionary *>(o));
        if (!member)
            return false;
        atom_setobj(&out, member);
        return true;
    }
    if (kind == COLLECTION_KIND_CONTAINER && is_collection(a)) {
        collection *member = reinterpret_cast<collection *>(o);
        // This recurses through collection_new, so a nested container is copied to its full depth.
        // collection_clone would not do here, because it refuses containers.
        collection *copy = collection_new(member->name, member->kind, qlong(member->contents->size()),
                                          member->contents->data());
        if (!copy)
            return false;
        atom_setobj(&out, copy);
        return true;
    }
    return false;
}

// Gives the word stored under "type"; kind_of is the reverse. The two must change together, or a
// written file reads back as another kind. "unknown" has no case in kind_of and so still comes
// back as COLLECTION_KIND_UNKNOWN.
symbol *kind_name(qlong kind) {
    switch (kind) {
    case COLLECTION_KIND_CONTAINER:
        return gensym("container");
    case COLLECTION_KIND_FILELIST:
        return gensym("filelist");
    case COLLECTION_KIND_QUERY:
        return gensym("query");
    default:
        return gensym("unknown");
    }
}

qlong kind_of(const char *name) {
    if (!name)
        return COLLECTION_KIND_UNKNOWN;
    if (!std::strcmp(name, "container"))
        return COLLECTION_KIND_CONTAINER;
    if (!std::strcmp(name, "filelist"))
        return COLLECTION_KIND_FILELIST;
    if (!std::strcmp(name, "query"))
        return COLLECTION_KIND_QUERY;
    return COLLECTION_KIND_UNKNOWN;
}

// The class's methods, as "getname", "getcontents", "gettype" and
// "object_clone" answer them.
void *getname_msg(collection *x) { return x->name; }
void *getcontents_msg(collection *x) { return collection_getcontents(x); }
void *gettype_msg(collection *x) { return collection_gettype(x); }
void *clone_msg(collection *x) { return collection_clone(x); }

} // namespace

// Tries the text form first and then the symbol form. A value of another type, such as a number,
// gives an empty string just as a missing key does.
std::string text_value(dictionary *d, const char *key) {
    symbol *s = nullptr;
    const char *text = nullptr;
    if (dictionary_getstring(d, gensym(key), &text) == QERR_NONE && text)
        return text;
    if (dictionary_getsym(d, gensym(key), &s) == QERR_NONE && s)
        return s->name;
    return {};
}

std::string atom_text(const atom &a) {
    switch (atom_gettype(&a)) {
    case ATOM_SYM:
        return atom_getsym(&a)->name;
    case ATOM_LONG:
        return std::to_string(atom_getlong(&a));
    case ATOM_FLOAT: {
        // "%g" keeps six significant digits, so 0.25 gives "0.25" and 1234567.0 gives
        // "1.23457e+06".
        char text[64];
        std::snprintf(text, sizeof text, "%g", atom_getfloat(&a));
        return text;
    }
    case ATOM_OBJ:
        if (is_text_object(a))
            if (const char *t = string_getptr(reinterpret_cast<stringobj *>(atom_getobj(&a))))
                return t;
        return {};
    default:
        return {};
    }
}

// Does no checking of its own: callers that touch the disk pass the name through
// collection_name_isfilename first.
std::string file_name(symbol *name) { return std::string(name->name) + ".qorcoll"; }

void register_collection_class() {
    qorclass *c = class_new("collection", as_method(collection_alloc), as_method(collection_free),
                            sizeof(collection), nullptr, 0);
    if (!c)
        return;
    class_addmethod(c, as_method(getname_msg), "getname", 0);
    class_addmethod(c, as_method(getcontents_msg), "getcontents", 0);
    class_addmethod(c, as_method(gettype_msg), "gettype", 0);
    class_addmethod(c, as_method(clone_msg), "object_clone", 0);
    class_register(gensym("nobox"), c);
    s_class = c;
}

} // namespace qor::collections

using namespace qor::collections;

extern "C" {

bool collection_name_isfilename(const char *name) { return name_isfilename(name, ".qorcoll"); }

// Refuses null, empty and dot-led names, which covers "." and "..", as well as separators and
// control characters. With ".qorcoll", 8 bytes long, the longest accepted name has 247 bytes.
bool name_isfilename(const char *name, const char *suffix) {
    if (!name || !name[0] || name[0] == '.')
        return false;
    const size_t n = std::strlen(name);
    // The file system's own limit is 255 bytes a name, suffix included.
    if (n + std::strlen(suffix ? suffix : "") > 255)
        return false;
    for (const char *c = name; *c; c++)
        if (*c == '/' || *c == '\\' || static_cast<unsigned char>(*c) < 0x20 || *c == 0x7f)
            return false;
    return true;
}

// Copies the atoms, so the caller keeps ownership of argv and of the objects in it. Atoms that
// content_atom rejects are left out silently, and the contents can end up shorter than argc. A
// null argv gives an empty collection.
collection *collection_new(symbol *name, qlong kind, qlong argc, const atom *argv) {
    if (!name || !name->name[0])
        return nullptr;
    auto *x = static_cast<collection *>(collection_alloc());
    if (!x)
        return nullptr;
    x->name = name;
    x->kind = kind;
    for (qlong i = 0; argv && i < argc; i++) {
        atom copy;
        if (content_atom(argv[i], kind, copy))
            x->contents->push_back(copy);
    }
    return x;
}

// Copies file lists and queries; null, containers and unknown kinds give null.
collection *collection_clone(collection *x) {
    if (!x || (x->kind != COLLECTION_KIND_FILELIST && x->kind != COLLECTION_KIND_QUERY))
        return nullptr;
    return collection_new(x->name, x->kind, qlong(x->contents->size()), x->contents->data());
}

symbol *collection_getname(collection *x) { return x ? x->name : nullptr; }
qlong collection_getkind(collection *x) { return x ? x->kind : COLLECTION_KIND_UNKNOWN; }
symbol *collection_gettype(collection *x) { return kind_name(x ? x->kind : 0); }

// Returns a new array that owns its objects, separate from the collection, so either can be freed
// first. For null it is simply empty.
atomarray *collection_getcontents(collection *x) {
    atomarray *out = atomarray_new(0, nullptr);
    if (!out || !x)
        return out;
    atomarray_flags(out, ATOMARRAY_OWNS_OBJECTS);
    for (const atom &a : *x->contents) {
        atom copy = a;
        // Members leave as dictionaries, the only form the file knows. collection_todictionary
        // calls back into this method, so nested containers are converted all the way down.
        if (is_collection(a))
            atom_setobj(&copy, collection_todictionary(reinterpret_cast<collection *>(atom_getobj(&a))));
        else if (is_text_object(a) && !content_atom(a, x->kind, copy))
            continue;
        atomarray_appendatom(out, &copy);
    }
    return out;
}

std::vector<std::string> collection_texts(collection *x) {
    std::vector<std::string> texts;
    if (!x)
        return texts;
    // Members are skipped, but an atom without text still adds an empty string, which callers have
    // to expect.
    for (const atom &a : *x->contents)
        if (!is_collection(a))
            texts.push_back(atom_text(a));
    return texts;
}

// The pointers are borrowed: the container still owns its members, and they go when it is freed.
std::vector<collection *> collection_members(collection *x) {
    std::vector<collection *> members;
    if (!x)
        return members;
    for (const atom &a : *x->contents)
        if (is_collection(a))
            members.push_back(reinterpret_cast<collection *>(atom_getobj(&a)));
    return members;
}

dictionary *collection_todictionary(collection *x) {
    if (!x)
        return nullptr;
    dictionary *d = dictionary_new();
    // The order of these appends is the key order of the file.
    dictionary_appendsym(d, gensym("name"), x->name);
    dictionary_appendsym(d, gensym("type"), collection_gettype(x));
    atomarray *contents = collection_getcontents(x);
    dictionary_appendatomarray(d, gensym("contents"), reinterpret_cast<object *>(contents));
    return d;
}

// Needs a non-empty name and a "contents" entry. A missing or unfamiliar "type" is accepted and
// gives an unknown kind, which collection_write later passes over.
collection *collection_fromdictionary(dictionary *d) {
    if (!d || !dictionary_hasentry(d, gensym("name")) || !dictionary_hasentry(d, gensym("contents")))
        return nullptr;
    const std::string name = text_value(d, "name");
    if (name.empty())
        return nullptr;
    const std::string type = text_value(d, "type");
    const qlong kind = kind_of(type.c_str());
    qlong n = 0;
    atom *atoms = nullptr;
    // A single value reads as a one-atom array: nothing else is needed.
    if (dictionary_getatoms(d, gensym("contents"), &n, &atoms) != QERR_NONE) {
        // Contents that cannot be read as atoms leave an empty collection instead of failing the
        // whole dictionary.
        n = 0;
        atoms = nullptr;
    }
    return collection_new(gensym(name.c_str()), kind, n, atoms);
}

qerr collection_write(collection *x, int16_t path) {
    if (!x)
        return QERR_GENERIC;
    // Other kinds have no file of their own. Reporting success lets collectionlist_writeindividual
    // pass over containers without counting them as errors.
    if (x->kind != COLLECTION_KIND_FILELIST && x->kind != COLLECTION_KIND_QUERY)
        return QERR_NONE;
    if (!collection_name_isfilename(x->name->name))
        return QERR_GENERIC;
    // Path 0 stands for the user's folder, created here if it does not exist yet.
    if (!path)
        path = collection_userfolder(true);
    if (!path)
        return QERR_GENERIC;
    dictionary *d = collection_todictionary(x);
    const qerr err = dictionary_write(d, file_name(x->name).c_str(), path);
    object_free(d);
    if (err != QERR_NONE)
        return err;
    // Sent after the file is written, so a listener that reads the collection again finds the new
    // contents.
    collection_manager_notify(gensym("modified"), x->name);
    return QERR_NONE;
}

} // extern "C"
