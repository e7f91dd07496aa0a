/*
** docs/lessons/lesson_open.cpp
** Opening a lesson file and showing a lesson: a fresh, untitled copy of
** its start patcher becomes the work patcher, and the lesson window sits
** in the drawer of the work patcher's window for as long as it lives.
*/
#include "docs/lessons/lesson.h"
#include "docs/lessons/lesson_window.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/dictionaryfile.h"
#include "qor/loader.h"
#include "qor/message.h"
#include "qor/patcher.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/registry.h"
#include "qor/translation.h"

#include <cstdio>
#include <string>

namespace {

symbol *sym(const char *name) { return gensym(name); }


// A lesson is shown only when there is something to show: a start
// patcher to work in and a step to play.
bool showable(_lesson *x) {
    if (!x->startpatcher || !x->startpatcher->name[0]) {
        error("lesson %s: names no start patcher", x->filename->name);
        return false;
    }
    if (x->stepcount < 1 || !x->steps) {
        error("lesson %s: has no steps", x->filename->name);
        return false;
    }
    return true;
}

void register_if_needed(object *x) {
    symbol *space = nullptr, *name = nullptr;
    if (object_findregisteredbyptr(&space, &name, x) != QERR_NONE)
        (void)object_register(sym("nobox"), symbol_unique(), x);
}

// Room for the drawer beside the view, and the drawer's width.
void size_drawer(_lesson *x, object *view) {
    const qrect display = qor::lesson_displayrect();
    qrect r = {};
    object_attr_getdouble_array(view, sym("rect"), 4, &r.x);
    const qlong room = qlong(display.width - r.width);
    qlong width = qor::lesson_drawerwidth();
    if (x->minwidth && room < x->minwidth) {
        r.width -= double(x->minwidth - room);
        object_attr_setdouble_array(view, sym("rect"), 4, &r.x);
        width = x->minwidth;
    }
    object_attr_setlong(view, sym("drawerwidth"), x->maxwidth && x->maxwidth < room ? x->maxwidth : width);
}

} // namespace

extern "C" {

_lesson *lesson_open(const char *name, int16_t path, qlong show) {
    if (!name)
        return nullptr;
    dictionary *d = nullptr;
    if (dictionary_read(name, path, &d) != QERR_NONE || !d) {
        error("lesson %s: can't open", name);
        return nullptr;
    }
    _lesson *x = lesson_new();
    if (!x) {
        object_free(d);
        return nullptr;
    }
    x->filename = sym(name);
    x->path = path;
    x->source = d;
    lesson_fromdictionary(x, d, 0);
    if (show) {
        qor::lesson_keepopened(x);
        lesson_show(x);
    }
    return x;
}

void lesson_show(_lesson *x) {
    if (!x)
        return;
    if (x->workpatcher) {
        object_method(x->workpatcher, sym("vis"));
        return;
    }
    if (!showable(x))
        return;
    lesson_addevent(x, 0);
    lesson_makeworkpatcher(x);
}

void lesson_makeuntitled(_lesson *x, object *patcher) {
    if (!x || !patcher)
        return;
    // The loader's own message: a name, a folder and how it was read.
    object_method(patcher, sym("filename"), const_cast<char *>(""), nullptr, nullptr);
    const std::string name = std::string(str_tr("lesson")) + " " + qor::lesson_displayname(x);
    object_attr_setsym(patcher, sym("name"), sym(name.c_str()));
    jpatcher_set_dirty(patcher, 0);
    object_attr_setchar(patcher, sym("locked"), 0);
    qrect display = {};
    jmonitor_getdisplayrect(1, 0, &display);
    double defrect[4] = {0, 0, display.width - 64, display.height - 64};
    object_attr_setdouble_array(patcher, sym("defrect"), 4, defrect);
    object_method(patcher, sym("includetoolbaritem"), sym("audiomute"));
}

void lesson_makeworkpatcher(_lesson *x) {
    if (!x)
        return;
    // The start patcher, the answer and the movie lie beside the lesson
    // file: its folder is looked in first while they are found.
    qor::LessonFolderScope beside(x->path);
    atom args[9];
    qor::lesson_defaultarguments(args);
    object *patcher = nameload(x->startpatcher->name, 9, args, 0);
    if (!patcher)
        return;
    if (object_attr_get(patcher, sym("lesson")))
        object_attr_setsym(patcher, sym("lesson"), x->filename);
    lesson_makeuntitled(x, patcher);
    object_method(patcher, sym("vis"));
    object *view = jpatcher_get_firstview(patcher);
    if (view) {
        x->window = qor::lessonwindow_new(x, view);
        size_drawer(x, view);
        if (x->window)
            object_method(view, sym("opendrawerwithpatcherview"), object_attr_getobj(x->window, sym("view")));
        x->workview = view;
    }
    register_if_needed(patcher);
    object_attach_byptr(x, patcher);
    if (view)
        object_attach_byptr(x, view);
    x->workpatcher = patcher;
}

} // extern "C"
