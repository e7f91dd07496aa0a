/*
** files/loading/recent_items.cpp
** Recent items and examples. Nothing is ever added to the recent lists
** and no examples folder exists, so both menus stay empty; what is left
** is the opener a recent item would use, which also serves files opened
** by their type from elsewhere.
*/
#include "files/loading/recent_items.h"

#include "files/loading/document_internal.h"
#include "files/loading/folder_menu.h"

#include "qor/attr.h"
#include "qor/dictionary.h"
#include "qor/filedialog.h"
#include "qor/fileformat.h"
#include "qor/hashtab.h"
#include "qor/path.h"
#include "qor/loader.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/onecopy.h"
#include "qor/patcher.h"
#include "qor/symbol.h"
#include "qor/systime.h"
#include "qor/utils.h"

#include "runtime/application/interface/interface_hooks.h"

#include <cstring>
#include <string>

namespace {

constexpr uint32_t kLesson = FOURCC('q', 'L', 's', 'n');
constexpr uint32_t kProject = FOURCC('q', 'P', 'r', 'j');
constexpr uint32_t kProjectArchive = FOURCC('q', 'Z', 'i', 'p');
constexpr uint32_t kCollective = FOURCC('w', 'q', '@', 'c');
constexpr uint32_t kCollectiveOld = FOURCC('q', 'o', 'r', 'c');

bool g_ready = false;

// The examples folder is asked for once; the files of the menu's items
// are kept by item id.
qor::FolderMenu &examples() {
    static qor::FolderMenu menu;
    return menu;
}

qlong leave_out_example(uint32_t type, const char *name, int16_t) {
    return examples_filter(qlong(type), name);
}

// Every recent list is empty: the menu loses its items and gains none.
void enumerate_recent(object *menu, object *command) {
    recent_init();
    if (auto clear = qor::interface_hooks().jmenu_clearenums)
        clear(menu, command);
}

void empty_list(qlong *count, atom **atoms) {
    if (count)
        *count = 0;
    if (atoms)
        *atoms = nullptr;
}

} // namespace

extern "C" {

qlong recent_add(const char *, int16_t, uint32_t, qlong) { return 0; }

void recent_init(void) { g_ready = true; }

qlong recent_initializing(void) { return g_ready ? 0 : 1; }

void recent_enumerate(object *menu, object *command) { enumerate_recent(menu, command); }

void recent_project_enumerate(object *menu, object *command) { enumerate_recent(menu, command); }

void recent_fromcmd(qlong) { recent_init(); }

void recent_project_fromcmd(qlong) { recent_init(); }

void recent_fromname(symbol *) { recent_init(); }

void recent_project_fromname(symbol *) { recent_init(); }

void recent_project_getlist(qlong *count, atom **atoms) { empty_list(count, atoms); }

qlong recent_openfile(const char *name, int16_t path, uint32_t type) {
    const qlong now = qlong(systime_seconds());
    if (!name || !type)
        return now;
    switch (type) {
    case kLesson:
        qor::document_open_lesson(name, path);
        break;
    case kProject:
        qor::document_open_project(name, path);
        break;
    case kProjectArchive:
        qor::document_unpack_project(name, path);
        break;
    case kCollective:
    case kCollectiveOld:
        qor::document_open_collective(name, path, type, 0, nullptr);
        break;
    default:
        if (std::strstr(name, ".qorlesson")) {
            qor::document_open_lesson(name, path);
        } else if (object *x = fileload(name, path)) {
            if (zgetfn(x, gensym("vis")))
                object_method(x, gensym("vis"));
        }
        break;
    }
    return now;
}

void examples_enumerate(object *menu, object *command) {
    qor::FolderMenu &m = examples();
    if (!m.looked) {
        m.looked = true;
        m.folder = path_examplesfolder();
    }
    qor::folder_menu_fill(m, menu, command, 1, leave_out_example);
}

void examples_fromcmd(qlong id) {
    symbol *name = nullptr;
    int16_t path = 0;
    if (qor::folder_menu_file(examples(), id, &name, &path))
        examples_openfile(name->name, path);
}

// The examples menu is filled from the examples folder, and there is
// none: no name is an item of it.
void examples_fromname(const char *) {}

void examples_openfile(const char *name, int16_t path) {
    if (!name)
        return;
    object *x = onecopy_fileload(name, path);
    if (!x || !jpatcher_is_patcher(x))
        return;
    if (object *view = jpatcher_get_firstview(x))
        object_attr_setlong(view, gensym("listwindow"), 0);
}

void hate(const char *text) {
    if (text)
        debug_printf("%s", text);
}

} // extern "C"
