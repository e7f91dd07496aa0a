/*
** patcher/prototypes/templates_list.cpp
** The template folders, gathered again each time the templates menu is
** filled; finding a template by name in them; the choices and the stored
** names of the default template per class namespace.
*/
#include "patcher/prototypes/patcher_templates.h"

#include "files/translation/translation.h"
#include "patcher/prototypes/prototypes_hooks.h"

#include "qor/fileformat.h"
#include "qor/hashtab.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

namespace {

// Gathers the folders that hold templates and uses them to fill the templates menu, list template
// names and resolve a name to a file. templates_enumerate is the one place that fills the shared
// folder list, so templates_getfilenames and templates_find come up empty until it has run, and
// again after templates_forget. The same state maps a class namespace to its default template
// name, which the getter and setter reach without touching the folders.
constexpr const char *kSuffix = ".qorpat";

struct TemplateState {
    std::vector<int16_t> folders; // of the last menu fill
    object *items = nullptr;      // menu item to template file
    object *command = nullptr;    // the templates menu command
    std::map<symbol *, symbol *> defaults;
};

TemplateState &state() {
    static TemplateState s;
    return s;
}

std::vector<int16_t> current_folders() {
    auto list = qor::prototypes_hooks().createsubpathlist;
    int16_t *ids = nullptr;
    const qlong count = list ? list("templates", 1, &ids) : 0;
    // The ids are copied out before the buffer is freed; a missing hook, a null buffer or a count
    // of zero or less gives an empty list.
    std::vector<int16_t> folders(ids, ids + (ids && count > 0 ? count : 0));
    sysmem_freeptr(ids);
    return folders;
}

bool holds_file(int16_t folder, const char *filename) {
    uint64_t size = 0;
    return path_getfilesize(filename, folder, &size) == QERR_NONE;
}

} // namespace

namespace qor {

bool template_name_ok(const char *name, object *owner) {
    // The name is later used as a file name inside a template folder, so separators and ".." are
    // refused anywhere in it: "a/b" fails, and so does "a..b".
    if (!std::strpbrk(name, "/\\:") && !std::strstr(name, ".."))
        return true;
    if (owner)
        object_error(owner, "template %s: a template name cannot name a folder", name);
    else
        error("template %s: a template name cannot name a folder", name);
    return false;
}

std::string template_filename(const char *name) {
    std::string file(name);
    if (!std::strstr(name, kSuffix))
        file += kSuffix;
    return file;
}

void templates_forget() {
    TemplateState &s = state();
    s.folders.clear();
    s.defaults.clear();
    s.command = nullptr;
}

} // namespace qor

extern "C" {

void templates_enumerate(object *menu, object *command) {
    TemplateState &s = state();
    // Replaced even when the new list is empty, so folders that have gone are no longer searched.
    s.folders = current_folders();
    const auto &hooks = qor::prototypes_hooks();
    if (!s.folders.empty()) {
        if (s.items)
            object_free(s.items);
        s.items = reinterpret_cast<object *>(hashtab_new(0));
        for (size_t i = 0; i < s.folders.size(); i++) {
            const int16_t folder = s.folders[i];
            // The first folder replaces the menu's items, later ones append.
            if (hooks.menu_enumerate_path)
                hooks.menu_enumerate_path(menu, command, folder, i == 0 ? 3 : 11,
                                          TYPELIST_DOCUMENTS, s.items);
            if (command && hooks.command_watchpath &&
                !(hooks.command_iswatchingpath && hooks.command_iswatchingpath(command, folder)))
                hooks.command_watchpath(command, folder);
        }
    }
    s.command = command;
}

void templates_getfilenames(qlong *count, symbol ***names) {
    if (!count || !names)
        return;
    *count = 0;
    *names = nullptr;
    uint32_t types[TYPELIST_MAX];
    int16_t typecount = 0;
    typelist_make(types, TYPELIST_DOCUMENTS, &typecount);
    std::vector<symbol *> found;
    for (const int16_t folder : state().folders) {
        t_folder_iterator *it = path_openfolder(folder);
        if (!it)
            continue;
        uint32_t type = 0;
        char name[PATH_FILENAME_MAX];
        while (path_foldernextfile(it, &type, name, 0)) {
            if (!type)
                fileformat_filetype(name, folder, &type, nullptr, 0, 0);
            if (type == FILETYPE_FOLDER || !typelist_included(type, types, typecount))
                continue;
            char full[PATH_CHARS_MAX];
            if (path_topathname(folder, name, full) == QERR_NONE)
                post("appending file %s\n", full);
            // Stripped in place only after the full path was built, so the posted path keeps the
            // suffix while the list gets the bare name.
            fileformat_stripsuffix(name, types, typecount);
            found.push_back(gensym(name));
        }
        path_closefolder(it);
    }
    if (found.empty())
        return;
    auto *list = static_cast<symbol **>(sysmem_newptr(qlong((found.size() + 1) * sizeof(symbol *))));
    if (!list)
        return;
    list[0] = gensym_tr("<none>");
    for (size_t i = 0; i < found.size(); i++) {
        list[i + 1] = found[i];
        post("name %ld is %s\n", long(i), found[i]->name);
    }
    std::sort(list + 1, list + found.size() + 1,
              [](symbol *a, symbol *b) { return std::strcmp(a->name, b->name) < 0; });
    *count = qlong(found.size() + 1);
    *names = list;
}

symbol *templates_getdefaultname(symbol *classnamespace) {
    const auto &defaults = state().defaults;
    const auto found = defaults.find(classnamespace ? classnamespace : gensym("box"));
    return found == defaults.end() ? gensym("") : found->second;
}

void templates_setdefaultname(symbol *name, symbol *classnamespace) {
    if (!name || name == gensym_tr("<none>"))
        name = gensym("");
    state().defaults[classnamespace ? classnamespace : gensym("box")] = name;
}

qerr templates_find(const char *name, char *filename, int16_t *folder) {
    if (!name || !*name || !filename || !folder || !qor::template_name_ok(name))
        return QERR_GENERIC;
    const std::string file = qor::template_filename(name);
    // A length equal to the limit is refused too, because the strcpy below also writes the
    // terminating zero. The caller's buffer must hold PATH_FILENAME_MAX characters.
    if (file.size() >= PATH_FILENAME_MAX)
        return QERR_GENERIC;
    // Folder order decides between files of the same name: the first folder holding it wins.
    for (const int16_t f : state().folders)
        if (holds_file(f, file.c_str())) {
            std::strcpy(filename, file.c_str());
            *folder = f;
            return QERR_NONE;
        }
    return QERR_GENERIC;
}

} // extern "C"
