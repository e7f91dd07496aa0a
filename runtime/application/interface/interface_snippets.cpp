/*
** runtime/application/interface/interface_snippets.cpp
** The snippet menus: a submenu per snippet folder (the user's, the
** installation's and each package's), filled with the files that suit
** the patcher's kind (plain patchers, audio or matrix code generation),
** and the file behind each item id.
*/
#include "runtime/application/interface/interface.h"
#include "runtime/application/interface/interface_hooks.h"
#include "runtime/application/application_record.h"
#include "runtime/startup/startup_hooks.h"
#include "core/classes/class_record.h"
#include "qor/dictionary.h"
#include "qor/dictionaryfile.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using qor::ApplicationObject;

// The three listing methods all run list, which gathers the folders to show and hands each one to
// the menu hook along with a filter and remember. The hook also gets the menu's own table, where
// remember stores a file's name and path under its item id; interface_snippetfile later turns a
// chosen id back into that file. Filters answer 0 to keep a file and 1 to leave it out. The tables
// are shared state, so an id holds only until the same menu is listed again.
constexpr uint32_t four(const char (&c)[5]) {
    // The first character takes the top byte: "yDSP" becomes 0x79445350 ('y' 0x79, 'D' 0x44, 'S'
    // 0x53, 'P' 0x50).
    return static_cast<uint32_t>(c[0]) << 24 | static_cast<uint32_t>(c[1]) << 16 |
           static_cast<uint32_t>(c[2]) << 8 | static_cast<uint32_t>(c[3]);
}

symbol *sym(const char *name) { return gensym(name); }

struct SnippetFile {
    std::string name;
    int16_t path;
};

// Item id to file, one table per menu, remade by every listing.
using SnippetTable = std::unordered_map<qlong, SnippetFile>;
// Listing one menu clears only its own table, so ids from the other two still resolve.
SnippetTable s_box, s_dsp, s_wug;

// The table arrives untyped because this is passed to the menu hook as a callback. An id given
// twice keeps the later file.
void remember(void *table, qlong id, const char *name, int16_t path) {
    (*static_cast<SnippetTable *>(table))[id] = {name ? name : "", path};
}

bool has_suffix(const char *name, const char *suffix) {
    return std::strstr(name, suffix) != nullptr;
}

// What kind of snippet a file holds: the type its "snippetinfo" names.
symbol *snippet_type(const char *name, int16_t path) {
    dictionary *d = nullptr;
    // A file that can't be read as a dictionary counts as having no type, the same answer as for a
    // snippet that names none.
    if (dictionary_read(name, path, &d) != QERR_NONE || !d)
        return sym("");
    symbol *type = sym("");
    object *patcher = nullptr, *info = nullptr;
    if (dictionary_getdictionary(d, sym("patcher"), &patcher) == QERR_NONE && patcher &&
        dictionary_getdictionary(reinterpret_cast<dictionary *>(patcher), sym("snippetinfo"),
                                 &info) == QERR_NONE &&
        info) {
        auto *snippetinfo = reinterpret_cast<dictionary *>(info);
        symbol *s = nullptr;
        const char *text = nullptr;
        // The type may be stored as a symbol or as a string. Either way it ends as a symbol, so
        // callers can compare pointers and the result doesn't depend on the dictionary freed
        // below.
        if (dictionary_getsym(snippetinfo, sym("type"), &s) == QERR_NONE && s)
            type = s;
        else if (dictionary_getstring(snippetinfo, sym("type"), &text) == QERR_NONE && text)
            type = gensym(text);
    }
    object_free(d);
    return type;
}

qlong keep_code(uint32_t type, uint32_t code, const char *name, int16_t path, const char *kind) {
    // The type code is tried first because the second test has to read the file, and the name
    // check there limits that reading to snippets.
    if (type == code)
        return 0;
    if (has_suffix(name, ".qorsnip") && snippet_type(name, path) == sym(kind))
        return 0;
    return 1;
}

qlong filter_dsp(uint32_t type, const char *name, int16_t path) {
    return keep_code(type, four("yDSP"), name, path, "yezaudio");
}

qlong filter_wug(uint32_t type, const char *name, int16_t path) {
    return keep_code(type, four("yWUG"), name, path, "yezplivet");
}

struct Folder {
    int16_t path;
    std::string label;
    int16_t parent; // of the package, for a package's folder
};

std::string name_of(int16_t path, int16_t *parent) {
    char name[PATH_FILENAME_MAX] = "";
    if (path_getname(path, name, parent) != QERR_NONE)
        *parent = 0;
    return name;
}

void add_package_folders(const char *subfolder, std::vector<Folder> &folders) {
    auto subfolders = qor::startup_hooks().packages_getsubfolders;
    qlong count = 0;
    short *paths = nullptr;
    // Without the hook, count stays 0 and paths null, so the loop and the free are both skipped.
    if (subfolders)
        subfolders(subfolder, &count, &paths);
    const int16_t support = path_getsupportpath();
    for (qlong i = 0; i < count; ++i) {
        int16_t package = 0, above = 0;
        name_of(paths[i], &package);
        // The subfolder's parent is the package, which gives the label; the package's own parent
        // goes into the submenu's symbol.
        const std::string package_name = name_of(package, &above);
        folders.push_back({paths[i], package == support ? "Q52" : package_name, above});
    }
    if (paths)
        sysmem_freeptr(paths);
}

void list(ApplicationObject *, object *menu, object *command, SnippetTable &table,
          qlong (*filter)(uint32_t, const char *, int16_t), const char *name_space) {
    // Leaving before the clear keeps the ids of the last listing usable.
    if (qor::interface_pastefrom_waits(command))
        return;
    table.clear();
    std::vector<Folder> folders;
    add_package_folders("clippings", folders);
    int16_t user = 0;
    if (const int16_t documents = path_userqorfolder();
        documents && path_getpath(documents, "snippets", &user) == QERR_NONE && user) {
        int16_t parent = 0;
        name_of(user, &parent);
        folders.push_back({user, "User Snippets", parent});
    }
    add_package_folders("snippets", folders);
    auto fill = qor::interface_hooks().jmenu_enumerate_folder;
    if (!fill)
        return;
    for (const Folder &f : folders) {
        char submenu[512];
        // Label "Foo", name space "box" and parent 12 give "enumeratepath_Foo_box_12", so packages
        // of one name in different places stay apart. A package's clippings and snippets folders
        // share label and parent, and so share the symbol.
        std::snprintf(submenu, sizeof submenu, "enumeratepath_%s_%s_%d", f.label.c_str(),
                      name_space, static_cast<int>(f.parent));
        fill(menu, command, gensym(submenu), f.label.c_str(), f.path, filter, remember, &table);
    }
}

void qor_listclippings_box(ApplicationObject *x, object *menu, object *command) {
    list(x, menu, command, s_box, interface_snippetfilter_box, "box");
}
void qor_listclippings_dsp(ApplicationObject *x, object *menu, object *command) {
    list(x, menu, command, s_dsp, filter_dsp, "dsp.yez");
}
void qor_listclippings_wug(ApplicationObject *x, object *menu, object *command) {
    list(x, menu, command, s_wug, filter_wug, "wug.yez");
}

} // namespace

namespace qor {

void application_addsnippetlistings(qorclass *c) {
    class_addmethod(c, as_method(qor_listclippings_box), "listclippings_box", ATOM_CANT, 0);
    class_addmethod(c, as_method(qor_listclippings_dsp), "listclippings_dsp.yez", ATOM_CANT, 0);
    class_addmethod(c, as_method(qor_listclippings_wug), "listclippings_wug.yez", ATOM_CANT, 0);
}

qlong interface_snippetfilter(const char *name_space, uint32_t type, const char *name,
                              int16_t path) {
    const std::string ns = name_space ? name_space : "";
    if (ns == "dsp.yez")
        return filter_dsp(type, name, path);
    if (ns == "wug.yez")
        return filter_wug(type, name, path);
    return interface_snippetfilter_box(type, name, path);
}

// Returns false with name and path untouched when the id isn't in the last listing. An unknown or
// null name space means the box table, matching the fallback in interface_snippetfilter.
bool interface_snippetfile(const char *name_space, qlong id, std::string &name, int16_t &path) {
    const std::string ns = name_space ? name_space : "";
    SnippetTable &table = ns == "dsp.yez" ? s_dsp : ns == "wug.yez" ? s_wug : s_box;
    auto found = table.find(id);
    if (found == table.end())
        return false;
    name = found->second.name;
    path = found->second.path;
    return true;
}

} // namespace qor

extern "C" {

// Plain patchers and snippets of no particular kind.
qlong interface_snippetfilter_box(uint32_t, const char *name, int16_t path) {
    if (!name)
        return 1;
    if (has_suffix(name, ".qorpat"))
        return 0;
    if (!has_suffix(name, ".qorsnip"))
        return 1;
    // An untyped or unreadable snippet passes; one typed "yezaudio" gives 1 here and 0 from
    // filter_dsp.
    return snippet_type(name, path) == sym("") ? 0 : 1;
}

} // extern "C"
