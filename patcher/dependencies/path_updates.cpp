/*
** patcher/dependencies/path_updates.cpp
** "updatepathids": after files moved on the search path, every patcher of
** a nesting looks its own file up again. A patcher whose file now lies in
** another folder reloads; the others tell their boxes to look their
** files up again.
*/
#include "patcher/dependencies/patcher_dependencies.h"

#include "patcher/patchers/patcher_internal.h"
#include "patcher/patchers/patcher_object.h"
#include "patcher/patchers/patchers_hooks.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/defer.h"
#include "qor/linklist.h"
#include "qor/locatefile.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstring>

using namespace qor;

namespace {

// The folder id that stands for "no real folder".
constexpr qlong no_folder = 32767;

symbol *sym(const char *text) { return gensym(text); }

// Whether o has a method of the name: a lookup answers the always-false
// placeholder, never null, for one it lacks.
bool answers(object *o, const char *name) {
    method m = o ? object_getmethod(o, gensym(name)) : nullptr;
    return m && m != reinterpret_cast<method>(method_false);
}

object *box_object(object *box) {
    PatchersHooks &h = patchers_hooks();
    object *o = h.box_object ? h.box_object(box) : box;
    return o ? o : box;
}

// A real "updatepath", not the placeholder that always answers false.
bool updates_path(object *o) {
    return answers(o, "updatepath");
}

void filechanged(object *p, symbol *, short, atom *) {
    if (patcher_record(p) && answers(p, "filechanged"))
        object_method(p, sym("filechanged"));
}

// The file found on the search path under the patcher's file name.
bool locate(jpatcher *x, char (&name)[PATH_CHARS_MAX], int16_t *path) {
    if (!x->filename || !x->filename->name[0] ||
        std::strlen(x->filename->name) >= sizeof name)
        return false;
    std::strcpy(name, x->filename->name);
    uint32_t type = 0;
    return locatefile_extended(name, path, &type, nullptr, 0) == QERR_NONE;
}

void *visit(object *p, void *) {
    jpatcher_updateobjectpaths(p);
    return nullptr;
}

} // namespace

extern "C" {

qlong jpatcher_objbox_updatepath_iterfun(void *, object *box) {
    if (!box)
        return 0;
    object *o = box_object(box);
    bool updated = false;
    if (updates_path(box)) {
        object_method(box, sym("updatepath"));
        updated = true;
    } else if (o != box && updates_path(o)) {
        object_method(o, sym("updatepath"));
        updated = true;
    }
    if (answers(box, "box_updatepath"))
        object_method(box, sym("box_updatepath"));
    else if (!updated && o && object_attr_get(o, sym("file"))) {
        // Setting the file again makes the object load it from where it is now.
        qlong n = 0;
        atom *v = nullptr;
        if (object_attr_getvalueof(o, sym("file"), &n, &v) == QERR_NONE)
            object_attr_setvalueof(o, sym("file"), n, v);
        if (v)
            sysmem_freeptr(v);
    }
    return 0;
}

qlong jpatcher_resolvepath(object *p, qlong oldpath) {
    jpatcher *x = patcher_record(p);
    char name[PATH_CHARS_MAX];
    int16_t path = 0;
    return x && locate(x, name, &path) && path != oldpath ? 1 : 0;
}

qlong jpatcher_updateobjectpaths(object *p) {
    jpatcher *x = patcher_record(p);
    if (!x)
        return 0;
    char name[PATH_CHARS_MAX];
    int16_t path = 0;
    if (locate(x, name, &path)) {
        const qlong previous = x->vol;
        x->filename = sym(name);
        x->vol = path;
        if (path != no_folder && path != previous) {
            defer(p, reinterpret_cast<deferfn>(filechanged), nullptr, 0, nullptr);
            return 1;
        }
    }
    for (linklist_element *e = x->p_boxes ? x->p_boxes->l_head : nullptr; e; e = e->next)
        jpatcher_objbox_updatepath_iterfun(nullptr, static_cast<object *>(e->item));
    return 0;
}

void jpatcher_updatepathids(object *p) {
    if (patcher_record(p))
        jpatcher_traverse_flags(p, visit, nullptr, nullptr, 0);
}

} // extern "C"
