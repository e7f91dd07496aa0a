/*
** patcher/patchers/patcher_project.cpp
** A top-level patcher and its project. A patcher loaded from a device
** document, or made inside the host, is marked as a device and owns a
** project of its own; any other top-level patcher uses the project of
** the event that made it. The project is a higher folder's object and is
** only ever sent messages it answers.
*/
#include "patcher/patchers/patcher_project.h"

#include "patcher/patchers/patcher_internal.h"
#include "patcher/patchers/patchers_hooks.h"

#include "files/paths/paths_hooks.h"
#include "qor/attr.h"
#include "qor/defer.h"
#include "qor/dictionary.h"
#include "qor/eventcontext.h"
#include "qor/loader.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/patcherfile.h"
#include "qor/symbol.h"

#include <cstdint>

namespace {

// The path id of a device whose files live in a collective, or whose
// folder is not known: no folder on disk.
constexpr int16_t kNoFolder = 32767;

symbol *sym(const char *text) { return gensym(text); }

bool in_host() { return sym("##mixerengineinstance##")->thing != nullptr; }

bool answers(object *x, const char *message) { return x && zgetfn(x, sym(message)); }

void *send(object *x, const char *message, void *a = nullptr, void *b = nullptr) {
    return answers(x, message) ? object_method(x, sym(message), a, b) : nullptr;
}

// The "project" dictionary of a document, inside "patcher" or at its top.
dictionary *project_of(dictionary *document) {
    if (!document)
        return nullptr;
    dictionary *inner = nullptr;
    dictionary *project = nullptr;
    if (dictionary_getdictionary(document, sym("patcher"), reinterpret_cast<object **>(&inner)) ==
            QERR_NONE &&
        inner &&
        dictionary_getdictionary(inner, sym("project"), reinterpret_cast<object **>(&project)) ==
            QERR_NONE)
        return project;
    if (dictionary_getdictionary(document, sym("project"), reinterpret_cast<object **>(&project)) ==
        QERR_NONE)
        return project;
    return nullptr;
}

symbol *device_name(dictionary *info) {
    symbol *name = nullptr;
    if (!info || dictionary_getsym(info, sym("name"), &name) != QERR_NONE || !name)
        return sym("");
    return name;
}

void unfreeze_later(void *p, symbol *, short, atom *) { jpatcher_unfreeze(static_cast<object *>(p)); }

// The device's name and volume become the patcher's file; a frozen
// device's collective renames its main entry after the project's folder.
void name_device(jpatcher *x, dictionary *info) {
    object *p = &x->p_ob;
    qlong kind = 0;
    dictionary_getlong(info, sym("qdevtype"), &kind);
    send(x->project, "setqdevtype", reinterpret_cast<void *>(kind));
    char folder[512] = "";
    send(x->project, "getfoldername", folder);
    folder[sizeof folder - 1] = '\0';
    symbol *name = device_name(info);
    int16_t path = kNoFolder;
    if (x->collective) {
        send(x->collective, "renameentry", nullptr, folder[0] ? sym(folder) : name);
    } else {
        qlong vol = 0;
        if (object_obex_lookuplong(p, sym("###pluginvol###"), &vol) == QERR_NONE && vol)
            path = int16_t(vol);
    }
    x->title = sym("");
    jpatcher_filename(p, name->name, path);
    defer_low(p, unfreeze_later, nullptr, 0, nullptr);
}

} // namespace

namespace qor {

void patcher_takeproject(jpatcher *x, dictionary *document) {
    if (!x || x->p_loadparent)
        return;
    dictionary *info = fileutils_get_qdev_info();
    if (!info && !in_host()) {
        if (auto current = paths_hooks().event_getproject)
            x->project = static_cast<object *>(current(nullptr));
        return;
    }
    object_obex_storeflags(&x->p_ob, sym("##qdev##"), reinterpret_cast<void *>(qlong(1)),
                           HASHTAB_REFERENCE);
    if (!document)
        return;
    dictionary *saved = project_of(document);
    auto make = patchers_hooks().project_new;
    if (!make || (!saved && !info))
        return;
    x->project = make(&x->p_ob, saved, saved ? nullptr : device_name(info));
    x->p_projectowned = x->project ? 1 : 0;
}

void patcher_tellproject(jpatcher *x) {
    if (!x || x->p_loadparent || !x->project)
        return;
    if (in_host()) {
        object_attr_setsym(x->project, sym("name"), x->filename ? x->filename : sym(""));
        send(x->project, "parentpatcher_changed", &x->p_ob);
    }
    if (dictionary *info = fileutils_get_qdev_info())
        name_device(x, info);
}

} // namespace qor

extern "C" {

void jpatcher_parentpatcher_changed(object *p, object *project) {
    jpatcher *x = qor::patcher_record(p);
    if (!x)
        return;
    qlong vol = x->vol;
    if (x->collective && answers(x->collective, "getvol"))
        vol = qlong(reinterpret_cast<uintptr_t>(object_method(x->collective, sym("getvol"))));
    object_obex_storeflags(p, sym("vol"), reinterpret_cast<void *>(vol), HASHTAB_REFERENCE);
    send(project, "parentpatcher_changed", p);
}

void jpatcher_unfreeze(object *p) {
    jpatcher *x = qor::patcher_record(p);
    jpatcher *top = x ? qor::patcher_record(jpatcher_get_toppatcher(p)) : nullptr;
    if (!x || !x->collective || !top || !top->project)
        return;
    object *project = top->project;
    eventcontext_begin(EVENTCONTEXT_UNKNOWN, 0, nullptr, project);
    send(x->collective, "unfreezedevice", p, project);
    jpatcher_parentpatcher_changed(p, project);
    eventcontext_end();
}

void jpatcher_setcansave(object *p, qlong on) {
    if (jpatcher *x = qor::patcher_record(p))
        x->cansave = on ? 1 : 0;
}

} // extern "C"
