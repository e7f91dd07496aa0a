/*
** windows/jmenu_interface_file.cpp
** The interface definition file: a JSON dictionary whose "interface"
** holds the commands and the menus of the command model. Keys may come
** in platform variants; labels pass through the interface translation.
** The file is outside data: entries of the wrong shape are skipped.
*/
#include "windows/jmenu.h"

#include "files/translation/translation.h"
#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/dictionary.h"
#include "qor/dictionaryfile.h"
#include "qor/fileformat.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/stringobj.h"
#include "qor/symbol.h"

#include <cstdio>
#include <cstring>
#include <strings.h>
#include <vector>

namespace {

// Turns the "interface" dictionary of a JSON or text file into calls of jcommand_new and
// jmenu_new. jmenu_interface_fromfile settles the file's type, reads the outer dictionary and
// passes its "interface" to jmenu_interface_fromdictionary, which runs one reader over the
// "commands" array and then one over "menus". The readers fetch values through the platform
// helpers, which try more than one spelling of a key and answer an empty symbol, 0 or null for
// what is absent or of the wrong type. The interface loaded last stays in s_interface, owned here,
// until the next successful load replaces it.
dictionary *s_interface = nullptr;

// Packs the characters with the first in the top byte, so four("JSON") is 0x4A534F4E. The array
// bound of 5 counts the terminator, so a literal of any other length does not compile.
constexpr uint32_t four(const char (&c)[5]) {
    return static_cast<uint32_t>(c[0]) << 24 | static_cast<uint32_t>(c[1]) << 16 |
           static_cast<uint32_t>(c[2]) << 8 | static_cast<uint32_t>(c[3]);
}

// Goes by the last dot and ignores case: "menu.v2.JSON" gives the JSON type. A name without either
// suffix gives 0, the same value the caller uses for an unknown type.
uint32_t suffix_type(const char *name) {
    const char *dot = std::strrchr(name, '.');
    if (dot && strcasecmp(dot, ".json") == 0)
        return four("JSON");
    if (dot && strcasecmp(dot, ".txt") == 0)
        return four("TEXT");
    return 0;
}

// The format must hold exactly one %s, which takes the key: "label" with "%s_mac" gives label_mac.
// Names over 255 bytes are cut.
symbol *suffixed(const char *key, const char *format) {
    char name[256];
    std::snprintf(name, sizeof name, format, key);
    return gensym(name);
}

// A symbol of the atom, a string object read as its text; else null.
symbol *symbol_of(const atom &a) {
    if (atom_gettype(&a) == ATOM_SYM)
        return atom_getsym(&a);
    if (atom_gettype(&a) == ATOM_OBJ) {
        object *o = static_cast<object *>(atom_getobj(&a));
        if (o && object_classname(o) == gensym("string"))
            return gensym(string_getptr(reinterpret_cast<stringobj *>(o)));
    }
    return nullptr;
}

// The plain key wins over its _mac variant as soon as the lookup succeeds. The type is not looked
// at here, so a plain value of the wrong type does not bring in the variant.
bool entry(dictionary *d, const char *key, atom *a) {
    return dictionary_getatom(d, gensym(key), a) == QERR_NONE ||
           dictionary_getatom(d, suffixed(key, "%s_mac"), a) == QERR_NONE;
}

// Never answers null: a missing or unusable value becomes the empty symbol, so callers may read
// name[0] at once. Empty text skips the translation.
symbol *platform_sym(dictionary *d, const char *key, bool translated = false) {
    atom a;
    symbol *s = entry(d, key, &a) ? symbol_of(a) : nullptr;
    if (!s)
        return gensym("");
    return translated && s->name[0] ? gensym_tr(s->name) : s;
}

// A missing value and one that is not a number both read as 0.
qlong platform_long(dictionary *d, const char *key) {
    atom a;
    if (!entry(d, key, &a))
        return 0;
    const short type = atom_gettype(&a);
    return type == ATOM_LONG || type == ATOM_FLOAT ? atom_getlong(&a) : 0;
}

// The first present of the runtime, runtime-mac, plain and mac keys.
atomarray *platform_list(dictionary *d, const char *key) {
    symbol *runtime = suffixed(key, "%s_runtime");
    // For "commands" the order is commands_runtime, commands_runtime_mac, commands, commands_mac.
    for (symbol *k : {runtime, suffixed(runtime->name, "%s_mac"), gensym(key),
                      suffixed(key, "%s_mac")}) {
        atom a;
        if (dictionary_getatom(d, k, &a) != QERR_NONE)
            continue;
        object *o = atom_gettype(&a) == ATOM_OBJ ? static_cast<object *>(atom_getobj(&a)) : nullptr;
        // The first key present ends the search even when its value is no atomarray; the answer is
        // then null and later keys are not tried.
        return o && object_classname(o) == gensym("atomarray") ? reinterpret_cast<atomarray *>(o)
                                                               : nullptr;
    }
    return nullptr;
}

// The class name is compared before the cast, since an object atom may hold an object of another
// class. Comparing pointers is enough because gensym gives one symbol per name.
dictionary *dictionary_at(const atom &a) {
    if (atom_gettype(&a) != ATOM_OBJ)
        return nullptr;
    object *o = static_cast<object *>(atom_getobj(&a));
    return o && object_classname(o) == gensym("dictionary") ? reinterpret_cast<dictionary *>(o)
                                                             : nullptr;
}

void command_fromdictionary(dictionary *d) {
    symbol *message = platform_sym(d, "message");
    // The message is the one required value: without it the entry makes no command. All other
    // values may be absent and go in empty or 0.
    if (!message->name[0])
        return;
    jcommand_new(message, platform_sym(d, "label", true), platform_sym(d, "target"),
                 platform_sym(d, "enumtarget"), platform_sym(d, "enummsg"),
                 platform_sym(d, "invmsg"), platform_sym(d, "invlabel", true),
                 platform_sym(d, "shortcut"), platform_long(d, "flags"),
                 platform_sym(d, "navkey"), platform_sym(d, "icon"),
                 platform_sym(d, "downicon"), platform_sym(d, "caption", true),
                 platform_sym(d, "downcaption", true), platform_sym(d, "cluename"),
                 platform_sym(d, "color"));
}

void menu_fromdictionary(dictionary *d) {
    qlong count = 0;
    atom *names = nullptr;
    if (atomarray *list = platform_list(d, "commands"))
        atomarray_getatoms(list, &count, &names);
    // Entries of a list may be string objects, read as their text; what
    // names nothing at all is left out.
    std::vector<atom> items;
    // A list of a symbol, a string object and a number gives two items, in their original order.
    for (qlong i = 0; i < count; ++i)
        if (symbol *s = symbol_of(names[i])) {
            items.emplace_back();
            atom_setsym(&items.back(), s);
        }
    // A menu without a usable "commands" list is still made, with a count of 0.
    jmenu_new(platform_sym(d, "id"), platform_sym(d, "label", true), platform_sym(d, "enabler"),
              platform_sym(d, "defaultcommand"), platform_long(d, "flags"),
              static_cast<qlong>(items.size()), items.data());
}

// Calls the reader on each dictionary of the named array, in array order. A missing section or one
// of another type is passed over without an error, so a file may hold commands only or menus only.
void read_section(dictionary *interface, const char *name, void (*read)(dictionary *)) {
    atom a;
    if (dictionary_getatom(interface, gensym(name), &a) != QERR_NONE ||
        atom_gettype(&a) != ATOM_OBJ)
        return;
    object *o = static_cast<object *>(atom_getobj(&a));
    if (!o || object_classname(o) != gensym("atomarray"))
        return;
    qlong count = 0;
    atom *entries = nullptr;
    atomarray_getatoms(reinterpret_cast<atomarray *>(o), &count, &entries);
    for (qlong i = 0; i < count; ++i)
        if (dictionary *d = dictionary_at(entries[i]))
            read(d);
}

} // namespace

extern "C" {

// Commands go first, so those defined here have been handed to jcommand_new before a menu lists
// them by name. The dictionary stays the caller's, and missing sections still count as success.
qerr jmenu_interface_fromdictionary(dictionary *interface) {
    if (!interface)
        return QERR_GENERIC;
    jmenu_init();
    read_section(interface, "commands", command_fromdictionary);
    read_section(interface, "menus", menu_fromdictionary);
    return QERR_NONE;
}

qerr jmenu_interface_fromfile(const char *name, int16_t path) {
    if (!name)
        return QERR_GENERIC;
    // A working copy for the path calls; a name longer than 511 bytes is cut.
    char file[512];
    std::snprintf(file, sizeof file, "%s", name);
    t_fileinfo info;
    if (path_fileinfo(file, path, &info) != QERR_NONE)
        return QERR_GENERIC;
    // The type comes from the first source that knows it: the file's own information, then the
    // format table, then the suffix.
    uint32_t type = info.type;
    if (!type)
        fileformat_filetype(file, path, &type, nullptr, 0, 0);
    // Before the format table is read the suffix alone tells.
    if (!type)
        type = suffix_type(file);
    // A file of another type is ignored and reported as success, so QERR_NONE does not prove that
    // an interface was loaded.
    if (type != four("TEXT") && type != four("JSON"))
        return QERR_NONE;
    dictionary *outer = nullptr;
    if (qerr err = dictionary_read(file, path, &outer); err != QERR_NONE)
        return err;
    if (!outer)
        return QERR_GENERIC;
    object *interface = nullptr;
    qerr err = dictionary_getdictionary(outer, gensym("interface"), &interface);
    if (err == QERR_NONE && interface) {
        // Must come before the outer dictionary is freed, while the interface is still reachable
        // as one of its entries.
        jmenu_interface_fromdictionary(reinterpret_cast<dictionary *>(interface));
        // Kept for the menu bars built later; the outer dictionary goes.
        dictionary_chuckentry(outer, gensym("interface"));
        // The former interface is freed here, so a pointer got earlier from
        // jmenu_interface_getdictionary does not outlive the next successful load.
        if (s_interface)
            object_free(s_interface);
        s_interface = reinterpret_cast<dictionary *>(interface);
    }
    // By now the interface has been taken out of the outer dictionary, which is what lets it
    // survive this call. Without an "interface" entry the lookup's error is returned and
    // s_interface keeps its former value.
    object_free(outer);
    return err;
}

// Lent, not given: the caller must not free it. Null until a file with an "interface" has been
// loaded.
dictionary *jmenu_interface_getdictionary() { return s_interface; }

} // extern "C"
