/*
** windows/wind/jwind_close.cpp
** Closing and saving a document window. The window decides nothing about
** its document: it asks its owner (the object it shows) whether it may
** close, whether it is dirty, what it is called and how it saves, and
** asks the user only when the owner leaves the question open. Dirty
** subpatcher windows are asked before their top-level window goes.
*/
#include "windows/wind/jwind.h"

#include "files/files_entries.h"
#include "files/paths/paths_hooks.h"

#include "qor/attr.h"
#include "qor/filedialog.h"
#include "qor/fileformat.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/path.h"
#include "qor/pathlist.h"
#include "qor/locatefile.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/translation.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr uint32_t type_qdev = FOURCC('q', 'd', 'e', 'v');
constexpr uint32_t type_qsav = FOURCC('q', 's', 'a', 'v');

symbol *sym(const char *s) { return gensym(s); }

bool has(object *o, const char *message) { return o && my_object_getmethod(o, sym(message)); }

qlong ask(object *o, const char *message) {
    return has(o, message) ? qlong(object_method(o, sym(message))) : 0;
}

// An attribute's text, or "" when the owner has none.
std::string text_of(object *o, const char *name) {
    if (!o || !object_attr_get(o, sym(name)))
        return "";
    symbol *s = object_attr_getsym(o, sym(name));
    return s && s->name ? s->name : "";
}

bool dirty(object *owner) {
    return owner && object_attr_get(owner, sym("dirty")) &&
           object_attr_getlong(owner, sym("dirty")) != 0;
}

void set_clean(object *owner) {
    if (owner)
        object_attr_setlong(owner, sym("dirty"), 0);
}

// The document's name for the question: its file name, else its name,
// else its title.
std::string document_name(object *owner) {
    for (const char *attr : {"filename", "name", "title"}) {
        std::string s = text_of(owner, attr);
        if (!s.empty())
            return s;
    }
    return "";
}

// The name goes into the translated question as data: a file may be
// called "50%s.qorpat", and a translation is outside text too.
std::string close_prompt(object *owner) {
    symbol *question = gensym_tr("Save changes to %s before closing?");
    std::string text = question && question->name ? question->name : "";
    const size_t at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, document_name(owner));
    return text;
}

// A window still referenced hides instead of closing.
qlong hide_referenced(t_jwind *x) {
    object *owner = x->w_assoc;
    if (has(owner, "hidewindow"))
        object_method(owner, sym("hidewindow"));
    else
        object_method(&x->w_ob, sym("invis"), 0);
    return 0;
}

enum Asked { ASKED_CLOSE, ASKED_CLOSE_NOW, ASKED_CANCEL };

// The owner's own answer, else the user's.
Asked ask_to_close(t_jwind *x) {
    object *owner = x->w_assoc;
    object_method(&x->w_ob, sym("bringtofront"));
    std::string prompt = close_prompt(owner);
    if (has(owner, "okclose")) {
        char buffer[1024];
        std::snprintf(buffer, sizeof buffer, "%s", prompt.c_str());
        int16_t answer = 0;
        object_method(owner, sym("okclose"), buffer, &answer);
        if (answer == 4)
            return ASKED_CANCEL;
        if (answer == 3)
            return ASKED_CLOSE_NOW;
        if (answer == 2) {
            set_clean(owner);
            return ASKED_CLOSE_NOW;
        }
        prompt = buffer;
    }
    switch (wind_advise(&x->w_ob, "%s", prompt.c_str())) {
    case 1:
        return jwind_save(&x->w_ob) == 0 ? ASKED_CLOSE : ASKED_CANCEL;
    case 2:
        set_clean(owner);
        return ASKED_CLOSE;
    default:
        return ASKED_CANCEL;
    }
}

bool inside(object *patcher, object *container) {
    for (object *p = patcher; p; p = jpatcher_get_parentpatcher(p))
        if (p == container)
            return true;
    return false;
}

bool still_open(object *window) {
    for (qlong i = jwind_getcount(); --i >= 0;)
        if (jwind_getat(i) == window)
            return true;
    return false;
}

// Closing one window may close or free others: the windows are gathered
// first and each is looked for again before it is asked.
qlong close_dirty_subpatchers(t_jwind *x) {
    object *mine = jwind_getpatcher(&x->w_ob);
    std::vector<object *> windows;
    for (qlong i = jwind_getcount(); --i >= 0;)
        windows.push_back(jwind_getat(i));
    for (object *w : windows) {
        if (!w || w == &x->w_ob || !still_open(w))
            continue;
        auto *other = reinterpret_cast<t_jwind *>(w);
        if (!other->w_assoc || !dirty(other->w_assoc))
            continue;
        object *theirs = jwind_getpatcher(w);
        if (mine && theirs != mine && inside(theirs, mine) && jwind_close(w) == -1)
            return -1;
    }
    return 0;
}

qlong finish_close(t_jwind *x) {
    if (has(x->w_assoc, "close"))
        object_method(x->w_assoc, sym("close"));
    else
        object_free(&x->w_ob);
    return 0;
}

// The folder and name of a path name, or false.
bool split(const std::string &pathname, int16_t &path, char *name) {
    name[0] = 0;
    return !pathname.empty() && path_frompathname(pathname.c_str(), &path, name) == QERR_NONE;
}

// A path name the file system does not know may still name a file in the
// current project's plug-in volume.
bool resolve_in_project(const std::string &pathname, int16_t &path, char *name) {
    auto current = qor::paths_hooks().event_getproject;
    auto *project = current ? static_cast<object *>(current(nullptr)) : nullptr;
    if (!project || object_attr_getlong(project, sym("readonly")) ||
        object_attr_getlong(project, sym("pluginvol")) == 0)
        return false;
    std::snprintf(name, PATH_FILENAME_MAX, "%s", pathname.c_str());
    return path_resolvefile(name, int16_t(object_attr_getlong(project, sym("pluginvol"))), &path) ==
           QERR_NONE;
}

bool in_examples(int16_t path) {
    const int16_t examples = path_examplesfolder();
    return examples != 0 && path_inpath(path, examples);
}

} // namespace

extern "C" {

qlong jwind_close(object *window) {
    auto *x = reinterpret_cast<t_jwind *>(window);
    if (!x)
        return -1;
    object *owner = x->w_assoc;
    if (!ask(owner, "refcountoverride") && x->w_refcount != 0)
        return x->w_window || has(owner, "hidewindow") ? hide_referenced(x) : 0;
    if (ask(owner, "forbidclose"))
        return -1;
    if (dirty(owner)) {
        const Asked asked = ask_to_close(x);
        if (asked == ASKED_CANCEL)
            return -1;
        if (asked == ASKED_CLOSE_NOW)
            return finish_close(x);
    }
    if (close_dirty_subpatchers(x) == -1)
        return -1;
    return finish_close(x);
}

qlong jwind_save(object *window) {
    auto *x = reinterpret_cast<t_jwind *>(window);
    object *owner = x ? x->w_assoc : nullptr;
    if (!owner)
        return -1;
    if (has(owner, "rawsave")) {
        qlong handled = 0;
        const qlong result = qlong(object_method(owner, sym("rawsave"), &handled));
        if (handled)
            return result;
    }
    std::string pathname = text_of(owner, "filepath");
    qlong from_savefilepath = 0;
    if (pathname.empty()) {
        pathname = text_of(owner, "savefilepath");
        from_savefilepath = pathname.empty() ? 0 : 1;
    }
    if (pathname.empty())
        return jwind_saveas(window);
    int16_t path = 0;
    char name[PATH_FILENAME_MAX];
    if (!split(pathname, path, name) && !resolve_in_project(pathname, path, name))
        return jwind_saveas(window);
    if (in_examples(path)) {
        object_warn(nullptr, "%s", "Please save Examples to a new location");
        return jwind_saveas(window);
    }
    if (name[0] && qlong(object_method(owner, sym("saveto"), name, qlong(path), from_savefilepath)) == 0)
        return 0;
    return jwind_saveas(window);
}

qlong jwind_saveas(object *window) {
    auto *x = reinterpret_cast<t_jwind *>(window);
    object *owner = x ? x->w_assoc : nullptr;
    if (!owner)
        return -1;
    uint32_t type = 0;
    uint32_t *types = nullptr;
    qlong count = 0;
    char ext[64] = {0};
    object_method(owner, sym("getdeftype"), &type);
    object_method(owner, sym("gettypelist"), &count, &types);
    object_method(owner, sym("getdefext"), ext);
    ext[sizeof ext - 1] = 0;
    dialog_setkey(type == type_qdev ? type_qdev : type_qsav);
    char name[PATH_FILENAME_MAX] = {0};
    int16_t path = 0;
    if (split(text_of(owner, "filepath"), path, name)) {
        saveasdialog_pathset(in_examples(path) ? path_userqorfolder() : path, 1);
        if (in_examples(path))
            path = 0;
    }
    if (!name[0]) {
        std::string proposed = text_of(owner, "filename");
        if (proposed.empty())
            proposed = text_of(owner, "name");
        char suffix[64] = {0};
        if (!proposed.empty())
            fileformat_typesuffix(proposed.c_str(), suffix, types, int16_t(count));
        if (proposed.empty())
            proposed = std::string("Untitled") + ext;
        else if (!suffix[0])
            proposed += ext;
        std::snprintf(name, sizeof name, "%s", proposed.c_str());
    }
    qlong result = -1;
    if (saveasdialog_extended(name, &path, &type, types, count) == QERR_NONE) {
        recent_add(name, path, type, 0);
        // No third argument is asked of a save-as: it is given as 0 for
        // owners that read the one "save" gives.
        result = qlong(object_method(owner, sym("saveto"), name, qlong(path), qlong(0)));
        recent_save();
    }
    if (types)
        sysmem_freeptr(types);
    return result;
}

} // extern "C"
