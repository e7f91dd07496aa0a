/*
** objects/dictionary/dictobj_record.h
** The instance every "dict" box and "dictwrap" shares, the list of them
** all that change notices walk, and the internal forms of the key-path
** and query calls.
*/
#pragma once

#include "qor/dictionary.h"
#include "qor/inout.h"
#include "qor/stringobj.h"

#include <vector>

namespace qor::dictobj {

struct DictObject {
    object ob;
    void *obex;
    outlet *out_dictionary; // the four outlets, left to right; null in a wrapper
    outlet *out_value;
    outlet *out_keys;
    outlet *out_names;
    void *proxy;
    qlong inletnum;
    symbol *name;
    dictionary *dict; // one reference held
    object *editor;
    char embed;
    char quiet;
    stringobj *stringified;
    symbol *file_absolute;
    int16_t file_path;
    symbol *file_name;
    object *watcher;
};

// The instance behind x when x is a "dict" or a "dictwrap", else null.
DictObject *as_dict_object(void *x);

// The list of all dict objects.
void instances_add(DictObject *x);
void instances_remove(DictObject *x);
// Every listed object whose name is `name`, copied out under the list's
// lock so that the caller may send to them.
std::vector<DictObject *> instances_named(symbol *name);

// dictobj_key_parse with the key-path message silenced by an argument,
// so that one thread's "contains" never hides another thread's post.
qerr key_parse(object *owner, dictionary *d, const atom *key, bool create, dictionary **target,
               symbol **targetkey, qlong *index, bool silent);

// The queries of "getsize", "gettype" and "contains", sending from the
// owner's outlets when it has them.
qlong getsize(DictObject *x, symbol *key);
atom gettype(DictObject *x, symbol *key);
qlong contains(DictObject *x, symbol *key);

// Sends a copy of the array's atoms: "list" when empty or led by a
// number, else the first symbol as selector.
void outlet_atomarray(outlet *out, qlong count, const atom *atoms);

// The placeholder symbols, made when the "dict" class is.
void make_placeholder_symbols();

} // namespace qor::dictobj

namespace qor::dictobj {

// Construction shared by "dict" and "dictwrap": the name, a file to read,
// the attributes, the contents an embedding box saved, and the list.
DictObject *instance_new(qorclass *c, qlong argc, atom *argv, bool with_outlets);
void instance_free(DictObject *x);
// The "name" attribute's setter.
qerr name_set(DictObject *x, void *attr, qlong argc, atom *argv);

// What both classes do with their dictionary. Each gives the change
// notice itself; false when nothing changed.
bool clone_from(DictObject *x, symbol *name);
bool set_key(DictObject *x, qlong argc, atom *argv, bool create);
bool append_key(DictObject *x, qlong argc, atom *argv);
bool parse_into(DictObject *x, symbol *s, qlong argc, atom *argv);
bool setparse_key(DictObject *x, symbol *s, qlong argc, atom *argv);
bool remove_key(DictObject *x, symbol *key);
bool clear_all(DictObject *x);
std::vector<atom> key_list(DictObject *x, bool sorted);
std::vector<atom> name_list(bool with_unique);

// Files, on the main thread.
void read_later(DictObject *x, symbol *selector, qlong argc, atom *argv);
void write_later(DictObject *x, symbol *name);
void writeagain_later(DictObject *x);
void readagain_later(DictObject *x);
void file_changed(DictObject *x, const char *name, qlong path);
void files_free(DictObject *x);
// Starts watching a file, replacing the watcher that ran.
void watch_file(DictObject *x, const char *name, int16_t path);
// The coll exchange, on the main thread.
void pull_from_coll_later(DictObject *x, symbol *name);
void push_to_coll_later(DictObject *x, symbol *name);
// The suffix rule: name (PATH_CHARS_MAX bytes) and type adjusted in place.
void enforce_filesuffix(char *name, uint32_t *type);

} // namespace qor::dictobj

namespace qor::dictobj {
// The editor's messages: "edit", "dblclick", "wclose" and the protocol
// the "vov" text editor speaks to its owner.
void editor_methods(qorclass *c);
} // namespace qor::dictobj

void dictwrap_initclass();
