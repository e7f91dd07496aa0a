/*
** patcher/recovery/workspace_record.cpp
** The record a top-level patcher keeps in the workspace: where its
** document lives (or, untitled, its name and template), its project, and
** for itself and every nested patcher the undo log and saved serial
** number a crash would need, its flags and the windows that show it.
** Written whenever the patcher tells the workspace that it changed.
*/
#include "patcher/recovery/patcher_recovery.h"

#include "patcher/controller/controller_record.h"
#include "patcher/notify/patcher_notify.h"
#include "patcher/patcher_services.h"
#include "patcher/patchers/patcher_internal.h"
#include "patcher/patchers/patcher_object.h"
#include "patcher/patchers/patcher_record.h"

#include "runtime/workspace/workspace.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/dictionary.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/scripting.h"
#include "qor/symbol.h"

#include <vector>

namespace {

symbol *sym(const char *s) { return gensym(s); }

bool filled(const symbol *s) { return s && s->name[0]; }

// The application's flag, and the workspace's own between its might-quit
// and will-quit notices (a host without the application object has only
// that one).
bool app_quitting() {
    object *app = gensym("qor")->thing;
    return (app && object_attr_getlong(app, sym("quitting")) != 0) ||
           qor::qorworkspace_quitting(qor::qorworkspace_current());
}

std::vector<object *> views_of(jpatcher *x) {
    std::vector<object *> views;
    for (linklist_element *e = x->p_views ? x->p_views->l_head : nullptr; e; e = e->next)
        if (e->item)
            views.push_back(static_cast<object *>(e->item));
    return views;
}

// A window of its own: the view is the root of what its holder shows (a
// view inside a box has the outer window's view as root), and the holder
// is a document window.
bool qualifies(object *view) {
    object *holder = nullptr;
    if (!qor::view_is_root(view))
        return false;
    object_method(view, sym("getholder"), &holder);
    return holder && object_classname(holder) == sym("jwind");
}

dictionary *view_dictionary(object *view) {
    dictionary *d = dictionary_new();
    if (!d)
        return nullptr;
    dictionary_appendlong(d, sym("visible"), object_attr_getlong(view, sym("visible")));
    double rect[4] = {0, 0, 0, 0};
    object_attr_getdouble_array(view, sym("rect"), 4, rect);
    atom r[4];
    for (int i = 0; i < 4; i++)
        atom_setfloat(r + i, rect[i]);
    dictionary_appendatoms(d, sym("rect"), 4, r);
    dictionary_appendlong(d, sym("presentation"), object_attr_getlong(view, sym("presentation")));
    dictionary_appendlong(d, sym("locked"), object_attr_getlong(view, sym("locked")));
    symbol *title = object_attr_getsym(view, sym("title"));
    dictionary_appendsym(d, sym("title"), title ? title : sym(""));
    return d;
}

void write_views(jpatcher *x, dictionary *d) {
    std::vector<atom> views;
    for (object *view : views_of(x)) {
        if (!qualifies(view))
            continue;
        if (dictionary *one = view_dictionary(view)) {
            atom a;
            atom_setobj(&a, one);
            views.push_back(a);
        }
    }
    // An empty array reads back as no array at all: it is left out.
    if (!views.empty())
        dictionary_appendatoms(d, sym("views"), qlong(views.size()), views.data());
}

void write_entries(object *p, dictionary *d, bool quitting) {
    jpatcher *x = qor::patcher_record(p);
    if (!quitting) {
        char name[JPATCHERCONTROLLER_LOGNAME_MAX] = "";
        int16_t path = 0;
        if (x->controller)
            jpatchercontroller_getlogfilepath(x->controller, &path, name);
        if (name[0])
            dictionary_appendsym(d, sym("logfilename"), gensym(name));
        dictionary_appendlong(d, sym("savedserialnumber"), x->p_savedserial);
    }
    if (x->editedabstraction)
        dictionary_appendlong(d, sym("allowmod"), 1);
    if (filled(x->title))
        dictionary_appendsym(d, sym("title"), x->title);
    if (object_method(p, sym("isinlive")))
        dictionary_appendlong(d, sym("liveowner"), 1);
    if (!views_of(x).empty())
        write_views(x, d);
}

struct Walk {
    object *top;
    dictionary *record;
    dictionary *subpatchers; // made with the first nested patcher
    bool quitting;
};

// A device document kept in a plug-in's volume is named within it.
void write_filepath(object *p, dictionary *d) {
    qlong vol = 0;
    if (object_obex_lookuplong(p, sym("###pluginvol###"), &vol) == QERR_NONE && vol) {
        char full[PATH_CHARS_MAX];
        symbol *file = jpatcher_get_filename(p);
        if (filled(file) && path_topathname(int16_t(vol), file->name, full) == QERR_NONE) {
            dictionary_appendstring(d, sym("filepath"), full);
            return;
        }
    }
    dictionary_appendsym(d, sym("filepath"), jpatcher_get_filepath(p));
}

} // namespace

extern "C" {

void *jpatcher_getqorworkspacedata_fun(object *p, void *arg) {
    auto *walk = static_cast<Walk *>(arg);
    if (!qor::patcher_record(p))
        return nullptr;
    if (p == walk->top) {
        write_entries(p, walk->record, walk->quitting);
        return nullptr;
    }
    symbol *path = jpatcher_get_boxpath(p);
    if (!filled(path))
        return nullptr;
    if (!walk->subpatchers) {
        walk->subpatchers = dictionary_new();
        if (!walk->subpatchers)
            return nullptr;
        dictionary_appenddictionary(walk->record, sym("subpatchers"), &walk->subpatchers->d_ob);
    }
    dictionary *entries = dictionary_new();
    if (!entries)
        return nullptr;
    write_entries(p, entries, walk->quitting);
    dictionary_appenddictionary(walk->subpatchers, path, &entries->d_ob);
    return nullptr;
}

void jpatcher_getqorworkspacedata(object *p, dictionary *d) {
    jpatcher *x = qor::patcher_record(p);
    if (!x || !d || x->p_owner)
        return;
    object *first = jpatcher_get_firstview(p);
    if (!first)
        return;
    if (auto *owner = static_cast<object *>(object_attr_getobj(first, sym("owner")))) {
        char allowed = 0;
        object_method(owner, sym("allowsavetoqorworkspace"), &allowed);
        if (!allowed)
            return;
    }
    const bool quitting = app_quitting();
    symbol *filepath = jpatcher_get_filepath(p);
    if (filled(filepath)) {
        write_filepath(p, d);
    } else {
        symbol *templ = nullptr;
        if (object_obex_lookupsym(p, sym("##template_file_pathname##"), &templ) == QERR_NONE &&
            filled(templ))
            dictionary_appendsym(d, sym("template_file_pathname"), templ);
        if (!quitting && jpatcher_getdirty(p) && filled(x->name))
            dictionary_appendsym(d, sym("name"), x->name);
    }
    if (x->project) {
        symbol *project = object_attr_getsym(x->project, sym("filepath"));
        if (filled(project))
            dictionary_appendsym(d, sym("projectfilepath"), project);
    }
    Walk walk{p, d, nullptr, quitting};
    void *result = nullptr;
    jpatcher_traverse_flags(p, jpatcher_getqorworkspacedata_fun, &walk, &result, 0);
}

void jpatcher_notifyqorworkspacechange(object *p) {
    object *top = jpatcher_get_toppatcher(p);
    qorworkspace *ws = qor::qorworkspace_current();
    if (top && qorworkspace_hasclient(ws, top))
        qorworkspace_notifychange(ws, top);
}

} // extern "C"

namespace qor {

void recovery_join_workspace(object *p) {
    jpatcher *x = patcher_record(p);
    if (!x || x->box || x->p_loadparent || jpatcher_getparentpatcher(p) || x->workspacedisabled)
        return;
    qorworkspace_addclient(qorworkspace_getglobal(), p);
}

void recovery_leave_workspace(object *p) {
    if (qorworkspace *ws = qorworkspace_current())
        qorworkspace_removeclient(ws, p);
}

} // namespace qor
