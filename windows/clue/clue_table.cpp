/*
** windows/clue/clue_table.cpp
** The clue table: class name to items, item to a headline and a text,
** read from "qorclues.json". Its layout:
**
**   { "clues": [ { "class": "<class>",
**                  "elements": [ { "id": "<item>", "head": "…", "text": "…" } … ] } … ] }
**
** Elements of "clues" or "elements" that are not dictionaries, classes
** without "class" and items without "id" are passed over; a later class
** of a name replaces the earlier one, a later id the earlier item. Texts
** are symbols, so what a lookup hands out lives until the process ends.
*/
#include "windows/clue/clue_window.h"

#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/dictionary.h"
#include "qor/dictionaryfile.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/pathlist.h"
#include "qor/symbol.h"
#include "qor/sysfile.h"
#include "qor/translation.h"

#include <cstring>
#include <unordered_map>

namespace {

struct ClueItem {
    symbol *head;
    symbol *text;
};

using ItemTable = std::unordered_map<symbol *, ClueItem>;

std::unordered_map<symbol *, ItemTable> *s_jclue_classtab = nullptr;

auto &classtab() {
    if (!s_jclue_classtab)
        s_jclue_classtab = new std::unordered_map<symbol *, ItemTable>; // until exit
    return *s_jclue_classtab;
}

symbol *empty() { return gensym(""); }

// Every dictionary of an array entry, in order.
template <class F> void each_dictionary(dictionary *d, const char *key, F &&visit) {
    object *array = nullptr;
    if (dictionary_getatomarray(d, gensym(key), &array) != QERR_NONE || !array)
        return;
    qlong count = 0;
    atom *values = nullptr;
    if (atomarray_getatoms(reinterpret_cast<atomarray *>(array), &count, &values) != QERR_NONE)
        return;
    for (qlong i = 0; i < count; ++i)
        if (atom_gettype(values + i) == ATOM_OBJ) {
            auto *element = static_cast<object *>(atom_getobj(values + i));
            if (element && object_classname(element) == gensym("dictionary"))
                visit(reinterpret_cast<dictionary *>(element));
        }
}

symbol *entry_text(dictionary *item, const char *key, bool translate_empty) {
    symbol *s = nullptr;
    if (dictionary_getsym(item, gensym(key), &s) != QERR_NONE || !s)
        return empty();
    return (s->name[0] || translate_empty) ? symbol_tr(s) : s;
}

} // namespace

extern "C" {

qerr jclue_class_fromdictionary(dictionary *d) {
    symbol *name = nullptr;
    if (!d || dictionary_getsym(d, gensym("class"), &name) != QERR_NONE || !name)
        return QERR_NONE;
    ItemTable items;
    each_dictionary(d, "elements", [&](dictionary *item) {
        symbol *id = nullptr;
        if (dictionary_getsym(item, gensym("id"), &id) != QERR_NONE || !id)
            return;
        items[id] = {entry_text(item, "head", false), entry_text(item, "text", true)};
    });
    classtab()[name] = std::move(items);
    return QERR_NONE;
}

qerr jclue_interface_fromjsonfile(const char *name, int16_t path) {
    dictionary *d = nullptr;
    const qerr read = dictionary_read(name, path, &d);
    if (!d)
        return read;
    each_dictionary(d, "clues", [](dictionary *c) { jclue_class_fromdictionary(c); });
    object_free(d);
    return read;
}

qerr jclue_interface_fromfile(const char *name, int16_t path) {
    char filename[512];
    std::strncpy(filename, name ? name : "", sizeof filename - 1);
    filename[sizeof filename - 1] = '\0';
    filehandle fh = nullptr;
    if (path_opensysfile(filename, path, &fh, PATH_READ_PERM) != QERR_NONE)
        return QERR_GENERIC;
    sysfile_close(fh);
    return jclue_interface_fromjsonfile(filename, path);
}

void jclue_parsejsonstrings(void) {
    int16_t interfaces = 0;
    if (path_sysnameinpath("interfaces", &interfaces) == QERR_NONE && interfaces)
        jclue_interface_fromfile("qorclues.json", interfaces);
}

void jclue_getmessage(const char *classname, const char *item, const char **headline,
                      const char **text) {
    if (!s_jclue_classtab)
        jclue_initclass();
    if (!classname || !item)
        return;
    auto c = classtab().find(gensym(classname));
    if (c == classtab().end())
        return;
    auto i = c->second.find(gensym(item));
    if (i == c->second.end())
        return;
    if (headline)
        *headline = i->second.head->name;
    if (text)
        *text = i->second.text->name;
}

} // extern "C"

namespace qor {

// Made by the class set-up, empty until the file is read.
void jclue_maketable() { classtab(); }

void jclue_setmessage(const char *classname, const char *item, const char *text,
                      const char *headline) {
    if (!classname || !item)
        return;
    ItemTable &items = classtab()[gensym(classname)];
    if (!headline || !*headline)
        items.erase(gensym(item));
    else
        items[gensym(item)] = {gensym(headline), gensym(text ? text : "")};
}

void jclue_cleartable() { classtab().clear(); }

} // namespace qor
