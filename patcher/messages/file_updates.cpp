/*
** patcher/messages/file_updates.cpp
** A patcher's file changed: the object that shows it reloads it, and
** boxes whose nested patchers came from a changed file reload those.
** Also pasting the boxes and lines of another patcher into this one.
*/
#include "patcher/messages/patcher_messages.h"

#include "core/classes/class_record.h"
#include "patcher/document/patcher_document.h"
#include "patcher/dependencies/patcher_dependencies.h"
#include "patcher/patchers/patcher_internal.h"
#include "patcher/patchers/patcher_object.h"

#include "qor/dictionary.h"
#include "qor/eventcontext.h"
#include "qor/legacy.h"
#include "qor/linklist.h"
#include "qor/class.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/attr.h"
#include "qor/patcher.h"
#include "qor/path.h"
#include "qor/symbol.h"

#include <vector>

namespace {

// object_getmethod answers method_false, not null, for a message the
// object does not take.
bool answers(void *x, symbol *s) {
    // A null object counts as not answering, so callers can pass whatever an attribute or field
    // gave them.
    method m = x ? object_getmethod(x, s) : nullptr;
    return m && m != method_false;
}

// Asks x, the box or owner showing p, to reload it. The reload runs with the default path set to
// p's own volume, so files it looks up by name start from there, and inside an event context that
// names the top-level patcher.
void *pupdate_msg(object *p, object *x) {
    jpatcher *record = qor::patcher_record(p);
    if (!record || !x || !answers(x, gensym("pupdate")))
        return nullptr;
    // From here to the restoring call there is no early return. One added in between would leave
    // the whole program on this patcher's path and the event context open.
    int16_t before = path_getdefault();
    path_setdefault(static_cast<int16_t>(record->vol), 0);
    eventcontext_begin(EVENTCONTEXT_UNKNOWN, 0, nullptr, jpatcher_get_toppatcher(p));
    object_method(x, gensym("pupdate"), x, p);
    eventcontext_end();
    path_setdefault(before, 0);
    return nullptr;
}

// The isinqortilde message answers 1 or 0 cast to a pointer, so the null test reads a flag, not an
// object.
bool in_plugin_host(object *p) { return object_method(p, gensym("isinqortilde")) != nullptr; }

void *filechanged_msg(object *p) {
    jpatcher *x = qor::patcher_record(p);
    if (!x)
        return nullptr;
    // The holding box is preferred over the owner. With neither there is nothing that could reload
    // the patcher, and the change is passed over.
    object *shower = x->box ? x->box : x->p_owner;
    if (!shower || in_plugin_host(p))
        return nullptr;
    // The reload may free this patcher; the top-level one outlives it.
    object *top = jpatcher_get_toppatcher(p);
    pupdate_msg(p, shower);
    // The record is asked for after the reload, not before, because the reload can run a good deal
    // of other code. The dependency list is dropped only then, since the reloaded contents may
    // depend on other files.
    if (qor::patcher_record(top)) {
        jpatcher_cleardependencylist(top);
        object_notify(top, gensym("pupdate"), nullptr);
    }
    return nullptr;
}

// Symbols are unique per name, so comparing pointers compares file names. A patcher marked as an
// edited abstraction never matches, which keeps a reload from replacing it.
bool from_file(object *sub, symbol *file) {
    jpatcher *s = qor::patcher_record(sub);
    return s && !s->editedabstraction &&
           (s->filename == file || s->p_importedfilename == file);
}

void *classupdate_msg(object *p, symbol *file) {
    jpatcher *x = qor::patcher_record(p);
    if (!x || !file || x->collective || !x->p_boxes)
        return nullptr;
    // Reloading one box can remove others, hence the test that the patcher still holds each box
    // before it is touched.
    for (object *box : qor::patcher_boxes(x)) {
        if (!qor::patcher_holdsbox(x, box))
            continue;
        auto *o = static_cast<object *>(object_attr_getobj(box, gensym("object")));
        if (!o || !answers(o, gensym("pupdate")))
            continue;
        qlong index = 0;
        auto *sub = static_cast<object *>(object_subpatcher(o, &index, nullptr));
        while (sub) {
            // The following nested patcher is fetched before the reload, because pupdate may free
            // sub and the object may then list different ones.
            auto *next = static_cast<object *>(object_subpatcher(o, &index, nullptr));
            if (from_file(sub, file))
                object_method(o, gensym("pupdate"), o, box, sub);
            // If the box has gone or now holds another object, both o and next may be stale. The
            // walk leaves this box and goes on to the next one.
            if (!qor::patcher_holdsbox(x, box) || object_attr_getobj(box, gensym("object")) != o)
                break;
            sub = next;
        }
    }
    return nullptr;
}

void *pastefrompatcher_msg(object *p, object *other) {
    if (!qor::patcher_record(p) || !qor::patcher_record(other))
        return nullptr;
    // The contents travel through a temporary dictionary that this method owns. If writing it
    // fails nothing is pasted, and it is freed either way.
    dictionary *d = dictionary_new();
    if (!d)
        return nullptr;
    if (jpatcher_appendtodictionary(other, d) == QERR_NONE)
        jpatcher_pastefromdictionary(p, d);
    object_free(d);
    return nullptr;
}

} // namespace

extern "C" void jpatcher_fileupdates_initclass(qorclass *c) {
    using qor::as_method;
    class_addmethod(c, as_method(pupdate_msg), "pupdate", ATOM_CANT, 0);
    class_addmethod(c, as_method(filechanged_msg), "filechanged", ATOM_CANT, 0);
    class_addmethod(c, as_method(classupdate_msg), "classupdate", ATOM_CANT, 0);
    class_addmethod(c, as_method(pastefrompatcher_msg), "pastefrompatcher", ATOM_CANT, 0);
}
