/*
** runtime/application/application_appearance.cpp
** The application object's colour messages: the fifteen box colours, the
** interface colours, the default style, themes looked for in the
** installation's "interfaces/themes" folder and then in the packages',
** and the refresh of every window that follows a change.
*/
#include "runtime/application/application_record.h"
#include "runtime/application/documents/document_hooks.h"
#include "runtime/application/documents/document_messages.h"
#include "runtime/startup/startup_hooks.h"
#include "qor/atom.h"
#include "qor/defer.h"
#include "qor/message.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstdint>
#include <string_view>

namespace {

constexpr const char *kDefaultTheme = "default.qortheme";

void refreshall_deferred(void *, symbol *, short, atom *) { qor::qor_refreshall(); }

void refresh_later(object *x) { defer(x, refreshall_deferred, nullptr, 0, nullptr); }

uint16_t component(qlong value) { return static_cast<uint16_t>((value & 0xFF) << 8); }

// A theme is named by a file of the themes folders and nothing else: a
// name that could climb out of them or point elsewhere is refused, named
// after the message that brought it; null then.
const char *theme_name(const char *message, qlong argc, atom *argv) {
    if (argc < 1 || atom_gettype(argv) != ATOM_SYM || !atom_getsym(argv)->name[0])
        return kDefaultTheme;
    const char *name = atom_getsym(argv)->name;
    const std::string_view text(name);
    if (text == "." || text == ".." || text.find_first_of("/\\:") != std::string_view::npos) {
        error("%s: %s is not a theme file name", message, name);
        return nullptr;
    }
    return name;
}

// The "themes" folder of an "interfaces" folder; 0 when it has none.
int16_t themes_in(int16_t interfaces) {
    int16_t themes = 0;
    return interfaces && path_getpath(interfaces, "themes", &themes) == QERR_NONE ? themes : 0;
}

int16_t installation_themes() {
    short interfaces = 0;
    auto find = qor::startup_hooks().path_sysnameinpath;
    if (!find || find("interfaces", &interfaces) != QERR_NONE)
        return 0;
    return themes_in(interfaces);
}

bool load_from_packages(const char *name, qor::DocumentHooks &hooks) {
    auto folders = qor::startup_hooks().packages_getsubfolders;
    qlong count = 0;
    short *paths = nullptr;
    if (folders)
        folders("interfaces", &count, &paths);
    if (!paths)
        return false;
    bool loaded = false;
    for (qlong i = 0; i < count && !loaded; ++i) {
        const int16_t themes = themes_in(paths[i]);
        if (themes && path_exists(themes, name))
            loaded = hooks.jcolor_loadtheme(name, themes, 2) == QERR_NONE;
    }
    sysmem_freeptr(paths);
    return loaded;
}

} // namespace

namespace qor {

void qor_refreshall() {
    if (auto refresh = document_hooks().refreshall)
        refresh();
}

void qor_refresh(object *x) { refresh_later(x); }

void qor_boxcolor(object *, qlong index, qlong red, qlong green, qlong blue, qlong save) {
    if (index < 1 || index > 15)
        return;
    DocumentHooks &hooks = document_hooks();
    const uint16_t rgb[3] = {component(red), component(green), component(blue)};
    if (hooks.boxcolor_set)
        hooks.boxcolor_set(index, rgb);
    if (save && hooks.boxcolor_save)
        hooks.boxcolor_save();
}

void qor_getboxcolor(object *, qlong index, symbol *receiver) {
    if (index < 0 || index > 15)
        return;
    uint16_t rgb[3] = {0, 0, 0};
    if (auto get = document_hooks().boxcolor_get)
        get(index, rgb);
    if (!receiver || !receiver->thing)
        return;
    atom list[3];
    for (int i = 0; i < 3; ++i)
        atom_setlong(list + i, rgb[i] >> 8);
    typedmess(receiver->thing, gensym("list"), 3, list);
}

void qor_setcolor(object *, symbol *, qlong argc, atom *argv) {
    if (argc != 5 || atom_gettype(argv) != ATOM_SYM)
        return;
    double rgba[4];
    for (int i = 0; i < 4; ++i)
        rgba[i] = atom_getfloat(argv + 1 + i);
    if (auto set = document_hooks().jcolor_setcolor)
        set(atom_getsym(argv), rgba);
}

void qor_setdefaultstylecolor(object *, symbol *, qlong argc, atom *argv) {
    if (argc < 1)
        return;
    if (auto set = document_hooks().style_setdefaultvalue)
        set(atom_getsym(argv), argc - 1, argv + 1);
}

void qor_resetdefaultstyle(object *, symbol *, qlong, atom *) {
    if (auto reset = document_hooks().style_resetdefault)
        reset();
}

void qor_savetheme(object *, symbol *, qlong argc, atom *argv) {
    const char *name = theme_name("savetheme", argc, argv);
    auto save = document_hooks().jcolor_savetheme;
    if (!name || !save)
        return;
    // Without a themes folder the file would land in the default folder.
    const int16_t themes = installation_themes();
    if (!themes) {
        error("savetheme: no themes folder to save %s in", name);
        return;
    }
    save(name, themes, 2);
}

void qor_loadtheme(object *x, symbol *, qlong argc, atom *argv) {
    DocumentHooks &hooks = document_hooks();
    const char *name = theme_name("loadtheme", argc, argv);
    if (!name)
        return;
    const int16_t themes = installation_themes();
    if (hooks.jcolor_loadtheme &&
        (!themes || hooks.jcolor_loadtheme(name, themes, 2) != QERR_NONE))
        load_from_packages(name, hooks);
    refresh_later(x);
}

} // namespace qor
