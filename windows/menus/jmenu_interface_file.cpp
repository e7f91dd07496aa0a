/*
** windows/menus/jmenu_interface_file.cpp
** The interface definition file: a JSON dictionary whose "interface"
** holds the command model and the interface's colours. Keys may come
** in platform variants; labels pass through the interface translation.
** Its sections are read in an order where each refers only to those
** before it: colours, style defaults, commands, menus, the menu bar,
** controls, command groups, toolbars and toolbar groups. The file is
** outside data: entries of the wrong shape are skipped.
*/
#include "windows/menus/jmenu.h"

#include "styles/colors/jcolor.h"
#include "styles/inheritance/default_style.h"
#include "windows/menus/jcommand_attributes.h"
#include "windows/menus/jmenu_platform.h"
#include "windows/menus/jmenu_record.h"
#include "windows/toolbars/jtoolbar.h"
#include "files/json/json_file.h"
#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/dictionary.h"
#include "qor/dictionaryfile.h"
#include "qor/fileformat.h"
#include "qor/json.h"
#include "qor/post.h"
#include "qor/sysmem.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/stringobj.h"
#include "qor/symbol.h"

#include <cstdio>
#include <cstring>
#include <strings.h>
#include <vector>

namespace {

dictionary *s_interface = nullptr;

constexpr uint32_t four(const char (&c)[5]) {
    return static_cast<uint32_t>(c[0]) << 24 | static_cast<uint32_t>(c[1]) << 16 |
           static_cast<uint32_t>(c[2]) << 8 | static_cast<uint32_t>(c[3]);
}

uint32_t suffix_type(const char *name) {
    const char *dot = std::strrchr(name, '.');
    if (dot && strcasecmp(dot, ".json") == 0)
        return four("JSON");
    if (dot && strcasecmp(dot, ".txt") == 0)
        return four("TEXT");
    return 0;
}

using qor::jmenu_platform_getlong;
using qor::jmenu_platform_getsym;

symbol *platform_sym(dictionary *d, const char *key, bool translated = false) {
    return jmenu_platform_getsym(d, key, translated);
}

qlong platform_long(dictionary *d, const char *key) { return jmenu_platform_getlong(d, key, 0); }

void command_fromdictionary(dictionary *d) {
    symbol *message = platform_sym(d, "message");
    if (!message->name[0])
        return;
    t_jcommand *command = jcommand_new(
        message, platform_sym(d, "label", true), platform_sym(d, "target"),
        platform_sym(d, "enumtarget"), platform_sym(d, "enummsg"), platform_sym(d, "invmsg"),
        platform_sym(d, "invlabel", true), platform_sym(d, "shortcut"), platform_long(d, "flags"),
        platform_sym(d, "navkey"), platform_sym(d, "icon"), platform_sym(d, "downicon"),
        platform_sym(d, "caption", true), platform_sym(d, "downcaption", true),
        platform_sym(d, "cluename"), platform_sym(d, "color"));
    qor::jcommand_addattributes(command, d);
}

void menu_fromdictionary(dictionary *d) {
    // Entries of a list may be string objects, read as their text; what
    // names nothing at all is left out.
    std::vector<atom> items;
    for (symbol *s : qor::jmenu_platform_getnames(d, "commands")) {
        items.emplace_back();
        atom_setsym(&items.back(), s);
    }
    // The listing flags mark menus the program makes for an item that
    // opens them, and only that item frees them: a file's menu carrying
    // them would be lost when a later menu took its name.
    const qlong flags = platform_long(d, "flags") & ~qlong(JMENU_ENUMERATED | JMENU_FOLDER);
    t_jmenu *menu = jmenu_new(platform_sym(d, "id"), platform_sym(d, "label", true),
                              platform_sym(d, "enabler"), platform_sym(d, "defaultcommand"),
                              flags, static_cast<qlong>(items.size()), items.data());
    if (menu)
        qor::jmenu_setextras(menu, platform_sym(d, "icon"), platform_sym(d, "downicon"),
                             platform_sym(d, "caption", true), platform_sym(d, "downcaption", true),
                             platform_sym(d, "navkey"));
}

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
        if (dictionary *d = qor::jmenu_dictionary_of(entries[i]))
            read(d);
}

// A section that is one dictionary rather than a list of them.
void read_single(dictionary *interface, const char *name, void (*read)(dictionary *)) {
    atom a;
    if (dictionary_getatom(interface, gensym(name), &a) == QERR_NONE)
        if (dictionary *d = qor::jmenu_dictionary_of(a))
            read(d);
}

} // namespace

namespace {

// The file as a dictionary; a file that can't be read or parsed is told
// once on the console with the reader's own words, and start-up goes on
// with the commands it has.
qerr read_dictionary(const char *file, int16_t path, dictionary **out) {
    *out = nullptr;
    handle read = nullptr;
    if (qerr err = qor::json_readtext_file(file, path, &read); err != QERR_NONE || !read) {
        error("%s: the interface definition can't be read (error %ld)", file,
              static_cast<long>(err));
        return err != QERR_NONE ? err : QERR_GENERIC;
    }
    object *reader = jsonreader_new();
    atom value{};
    qerr err = reader ? jsonreader_parse(reader, *read, &value) : QERR_OUTOFMEM;
    if (err != QERR_NONE) {
        char why[JSONREADER_ERRORSTRING_MAX] = "";
        if (reader)
            jsonreader_errorstring(reader, *read, why);
        error("%s: the interface definition is not valid JSON: %s", file, why);
    } else if (value.a_type == ATOM_OBJ && value.a_w.w_obj &&
               object_classname(value.a_w.w_obj) == gensym("dictionary")) {
        *out = reinterpret_cast<dictionary *>(value.a_w.w_obj);
    } else {
        if (value.a_type == ATOM_OBJ && value.a_w.w_obj)
            object_free(value.a_w.w_obj);
        error("%s: the interface definition is not a JSON object", file);
        err = QERR_GENERIC;
    }
    if (reader)
        object_free(reader);
    sysmem_freehandle(read);
    return err;
}

} // namespace

extern "C" {

qerr jmenu_interface_fromdictionary(dictionary *interface) {
    if (!interface)
        return QERR_GENERIC;
    jmenu_init();
    read_section(interface, "colors", jcolor_fromdictionary);
    read_single(interface, "styledefaults", style_defaultcolors_fromdictionary);
    read_section(interface, "commands", command_fromdictionary);
    read_section(interface, "menus", menu_fromdictionary);
    read_single(interface, "menubar", qor::jmenubar_fromdictionary);
    read_section(interface, "controls", qor::jcontrol_fromdictionary);
    read_section(interface, "commandgroups", qor::jcommandgroup_fromdictionary);
    read_section(interface, "toolbars", qor::jtoolbar_fromdictionary);
    read_section(interface, "toolbargroups", qor::jtoolbargroup_fromdictionary);
    // A toolbar this file did not replace finds the records it names anew.
    qor::jtoolbar_resolveall();
    return QERR_NONE;
}

qerr jmenu_interface_fromfile(const char *name, int16_t path) {
    if (!name)
        return QERR_GENERIC;
    char file[512];
    std::snprintf(file, sizeof file, "%s", name);
    t_fileinfo info;
    if (path_fileinfo(file, path, &info) != QERR_NONE)
        return QERR_GENERIC;
    uint32_t type = info.type;
    if (!type)
        fileformat_filetype(file, path, &type, nullptr, 0, 0);
    // Before the format table is read the suffix alone tells.
    if (!type)
        type = suffix_type(file);
    if (type != four("TEXT") && type != four("JSON"))
        return QERR_NONE;
    return jmenu_interface_fromjsonfile(file, path);
}

qerr jmenu_interface_fromjsonfile(const char *file, int16_t path) {
    if (!file)
        return QERR_GENERIC;
    dictionary *outer = nullptr;
    if (qerr err = read_dictionary(file, path, &outer); err != QERR_NONE)
        return err;
    object *interface = nullptr;
    qerr err = dictionary_getdictionary(outer, gensym("interface"), &interface);
    if (err == QERR_NONE && interface) {
        jmenu_interface_fromdictionary(reinterpret_cast<dictionary *>(interface));
        // Kept for the menu bars built later; the outer dictionary goes.
        dictionary_chuckentry(outer, gensym("interface"));
        if (s_interface)
            object_free(s_interface);
        s_interface = reinterpret_cast<dictionary *>(interface);
    } else {
        error("%s: no \"interface\" dictionary: no menus or commands were read", file);
        err = err != QERR_NONE ? err : QERR_GENERIC;
    }
    object_free(outer);
    return err;
}

dictionary *jmenu_interface_getdictionary() { return s_interface; }

} // extern "C"
