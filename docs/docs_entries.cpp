/*
** docs/docs_entries.cpp
** This folder's entries, and the services it hands down to lower folders
** through their hook tables when the library is loaded.
*/
#include "docs/docs_entries.h"

#include "boxes/base/boxes_hooks.h"
#include "browser/browser_hooks.h"
#include "core/classes/classes_hooks.h"
#include "core/hooks/install.h"
#include "core/objects/obex_hooks.h"
#include "docs/editor/vov.h"
#include "docs/lessons/lesson.h"
#include "docs/lessons/lesson_browser.h"
#include "docs/lessons/lesson_window.h"
#include "docs/hoverhelp/helpover.h"
#include "docs/markup/description_view.h"
#include "docs/markup/markup.h"
#include "docs/markup/markup_escape.h"
#include "docs/reference/class_info.h"
#include "docs/reference/refbar_box.h"
#include "docs/reference/refbarwindow.h"
#include "docs/reference/refpage.h"
#include "docs/tours/tour_guide.h"
#include "files/loading/loading_hooks.h"
#include "patcher/clipboard/clipboard_hooks.h"
#include "patcherview/view/view_hooks.h"
#include "projects/projects_hooks.h"
#include "runtime/application/documents/document_hooks.h"
#include "runtime/startup/startup_hooks.h"

#include "qor/attr.h"
#include "qor/symbol.h"
#include "qor/window.h"

#include <iterator>

// The one list of this folder's classes, in the order they are made.
void docs_initclasses() {
    // A new class needs a line here, and its place matters because the loop below runs from front
    // to back. The code box has no entry of its own: the text editor's set-up, vov_initclass,
    // registers it.
    static constexpr void (*classes[])() = {
        refbarwindow_initclass,
        vov_initclass,
        refbar_initclass,
        markup_initclass,
        lesson_initclass,
        lessonwindow_initclass,
        lessonbrowser_initclass,
        helpover_initclass,
        tourguide_initclass,
    };
    for (auto initclass : classes)
        initclass();
}

namespace {

// Pairs a step's name with its function. The table has static storage, so the pointer given to
// startup_entries_add stays valid for the whole run.
constexpr qor::StartupEntry docs_steps[] = {
    {"docs_initclasses", docs_initclasses},
};

// The loader's buffer under its file's name, the editor unnamed, so that
// saving asks where.
void showbinbuf(binbuf *b, const char *name) {
    // No editor means nothing to title; a null name gives an empty title.
    if (object *editor = qor::vov_binbuf_titled(b))
        object_attr_setsym(editor, gensym("title"), gensym(name ? name : ""));
}

void newtext() {
    // The next untitled name is asked for only once the editor exists, so a failed attempt does
    // not use one up.
    if (object *editor = vov_new(nullptr, 0))
        object_attr_setsym(editor, gensym("title"), jwind_nextuntitled());
}

// Reduces the result of lesson_open to 1 or 0, the form the loading hook returns.
qlong open_lesson(const char *name, int16_t path, qlong show) { return lesson_open(name, path, show) ? 1 : 0; }

// Runs at load time, before the classes exist, so it must only store function addresses and queue
// docs_steps; the classes are made when start-up runs that step. Lower folders can then call up
// into this one without including its headers.
void docs_install_hooks() {
    qor::startup_entries_add(docs_steps, std::size(docs_steps));
    qor::clipboard_hooks().texteditor_new = vov_new;
    qor::loading_hooks().texteditor_openfile = vov_openfile;
    qor::loading_hooks().texteditor_showbinbuf = showbinbuf;
    qor::loading_hooks().lesson_open = open_lesson;
    qor::projects_hooks().lessonbrowser_harvestlessons = lessonbrowser_harvestlessons;
    qor::view_hooks().lessonbrowser_toggle = qor::lessonbrowser_toggle;
    qor::view_hooks().lessonbrowser_shown = qor::lessonbrowser_shown;
    qor::document_hooks().texteditor_open = vov_open;
    // Two hooks share this name but not their function: the clipboard gets vov_new itself, while
    // documents get newtext, which needs no arguments and titles the window.
    qor::document_hooks().texteditor_new = newtext;
    qor::document_hooks().qor_showtour = qor_showtour;
    qor::document_hooks().refgen_setsourcepath = object_refpage_setsourcepath;
    qor::document_hooks().refgen_setdestinationpath = object_refpage_setdestinationpath;
    qor::document_hooks().refgen_settestpath = object_refpage_settestpath;
    qor::document_hooks().refpage_invalidate_cache = object_refpage_invalidate_cache;
    // Bound by reference because the assignments must reach the shared table; a copy would lose
    // both functions at the end of this call.
    qor::ObexHooks &obex = qor::obex_hooks();
    obex.object_refpage_init = object_refpage_init;
    obex.object_refpage_free = object_refpage_free;
    qor::classes_hooks().gather_class_info = class_getclassinfo_private;
    qor::boxes_hooks().class_refinfo = object_refpage_get_class_info_fromclassname_ex;
    qor::boxes_hooks().object_refpagename = object_getrefpagefilename;
    qor::boxes_hooks().refpage_objname = object_refpage_objname2objname;
    qor::view_hooks().markup_view_new = qor::description_view_new;
    qor::browser_hooks().markup_escapedtext = markup_escapedtext_util;
    qor::view_hooks().markup_view_set_text = qor::description_view_set_text;
}

} // namespace

QOR_INSTALL_HOOKS(docs_install_hooks);
