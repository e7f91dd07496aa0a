/*
** docs/lessons/lesson_list.cpp
** The lesson list box "lessonlist": made from its creation dictionary,
** its component for each view, and the rows it hands that component from
** its browser's lessons: the cover, the texts, the state and the new flag.
*/
#include "docs/lessons/lesson_list.h"

#include "docs/lessons/lesson_browser.h"

#include "boxes/base/box_from_dictionary.h"
#include "core/classes/class_record.h"

#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/message.h"
#include "qor/systime.h"

#include <cstdio>
#include <new>

namespace {

// Answers the messages a box view and the list component send about a browser's lessons. A view's
// arrival makes a `LessonListComponent`; from then on the component asks back through
// `getitemcount` and `getitem` while painting, and through `itemclicked` on a mouse release. Row
// numbers index the browser's filtered lessons, looked up afresh at each call, so nothing about a
// lesson is cached in the box. Handlers that reach for the component test it first, since the box
// can exist with no view.
qorclass *s_lessonlist_class = nullptr;
constexpr qlong kBoxFlags = 67;
constexpr qlong kClassFlags = 0x40000; // the font attributes

// Shared by every lesson list: `getitem` hands out pointers into these, so a caller must copy the
// texts before the next call overwrites them.
char s_description[512];
char s_date[512];

symbol *sym(const char *name) { return gensym(name); }

// A row number holds only as long as the filter's result does. Rows out of range, or no list at
// all, give null, which callers must test.
_lesson *lesson_at(_lessonlist *x, qlong row) {
    const std::vector<_lesson *> *lessons = qor::lessonbrowser_filtered(x->browser);
    return lessons && row >= 0 && size_t(row) < lessons->size() ? (*lessons)[size_t(row)] : nullptr;
}

void init(jbox *b) {
    auto *x = reinterpret_cast<_lessonlist *>(b);
    x->component = nullptr;
    x->browser = nullptr;
}

void *lessonlist_new(symbol *, qlong argc, atom *argv) {
    return qor::box_from_dictionary(s_lessonlist_class, kBoxFlags, argc, argv, init);
}

// Neither the component nor the browser is freed here: the view deletes the first, and the second
// is only a pointer set as an attribute.
void lessonlist_free(_lessonlist *x) { jbox_free(&x->b); }

// Only a change of the box's own `patching_rect` lays the component out again. Whatever the
// message, it still goes on to `jbox_notify`.
void *lessonlist_notify(_lessonlist *x, symbol *s, symbol *msg, void *sender, void *data) {
    if (msg == sym("attr_modified") && sender == x && data && x->component &&
        static_cast<symbol *>(object_method(data, sym("getname"))) == sym("patching_rect"))
        x->component->resized();
    return jbox_notify(&x->b, s, msg, sender, data);
}

void lessonlist_newpatcherview(_lessonlist *x, object *view) {
    auto *component = new (std::nothrow) LessonListComponent(&x->b.b_ob);
    if (!component)
        return;
    // JUCE components start out invisible.
    component->setVisible(true);
    x->component = component;
    object_method(view, sym("setcontainedcomponent"), x, component);
}

// The view deletes the component with the box's own component.
void lessonlist_freepatcherview(_lessonlist *x, object *) { x->component = nullptr; }

void lessonlist_nothing(_lessonlist *, object *) {}

void lessonlist_refresh(_lessonlist *x) {
    if (x->component)
        x->component->updateList();
}

void lessonlist_repaintrow(_lessonlist *x, qlong row) {
    if (x->component)
        x->component->getListBox().repaintRow(int(row));
}

// Remote lessons are passed over, as they have no start patcher or steps to show. The click's
// coordinates are not used.
void lessonlist_itemclicked(_lessonlist *x, qlong row, qlong, qlong) {
    _lesson *l = lesson_at(x, row);
    if (l && !l->remote)
        lesson_show(l);
}

void lessonlist_getitemcount(_lessonlist *x, qlong *count) {
    const std::vector<_lesson *> *lessons = qor::lessonbrowser_filtered(x->browser);
    if (count)
        *count = lessons ? qlong(lessons->size()) : 0;
}

// For a row with no lesson only `state` is written, so the caller must preset the other outputs.
void lessonlist_getitem(_lessonlist *x, qlong row, t_jsurface **surface, const char **title,
                        const char **description, const char **statetext, const char **datetext, qlong *state,
                        qlong *isnew) {
    *state = 0;
    _lesson *l = lesson_at(x, row);
    if (!l)
        return;
    *surface = qor::lessonbrowser_cover(l);
    *title = l->title ? l->title->name : "";
    *description = l->description ? l->description : "";
    // A description "Filters" with an estimate of 15 becomes "Filters (15 minutes)"; with 0 the
    // plain description stays. Anything past 511 bytes is cut.
    if (l->estimatedtime) {
        std::snprintf(s_description, sizeof s_description, "%s (%ld minutes)", *description,
                      long(l->estimatedtime));
        *description = s_description;
    }
    qlong date = 0;
    *datetext = "";
    // The state is filled in by the same call; a date of 0 leaves the date text empty.
    if (lesson_status(l, &date, state) && date) {
        datetime d{};
        systime_secondstodate(uint64_t(date), &d);
        sysdateformat_formatdatetime(&d, 0, 0, s_date, sizeof s_date);
        *datetext = s_date;
    }
    *statetext = lesson_statetext(*state);
    *isnew = l->isnew;
}

void make_class() {
    qorclass *c = class_new("lessonlist", qor::as_method(lessonlist_new), qor::as_method(lessonlist_free),
                            sizeof(_lessonlist), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    c->c_flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, kClassFlags);
    const struct {
        const char *name;
        method m;
    } methods[] = {
        {"notify", qor::as_method(lessonlist_notify)},
        {"newpatcherview", qor::as_method(lessonlist_newpatcherview)},
        {"freepatcherview", qor::as_method(lessonlist_freepatcherview)},
        {"patcherview_vis", qor::as_method(lessonlist_nothing)},
        {"patcherview_invis", qor::as_method(lessonlist_nothing)},
        {"repaintrow", qor::as_method(lessonlist_repaintrow)},
        {"itemclicked", qor::as_method(lessonlist_itemclicked)},
        {"getitemcount", qor::as_method(lessonlist_getitemcount)},
        {"getitem", qor::as_method(lessonlist_getitem)},
    };
    for (const auto &m : methods)
        class_addmethod(c, m.m, m.name, ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(lessonlist_refresh), "refresh", 0);
    // With no accessors of its own, setting the browser runs no code here: `refresh` must follow
    // for the list to count its rows again.
    class_addattr(c, attr_offset_new(sym("browser"), sym("object"), 0, nullptr, nullptr,
                                     offsetof(_lessonlist, browser)));
    class_attr_addattr_parse(c, sym("patching_rect"), sym("default"), sym("float64"), 0, "0. 0. 100. 100.");
    class_register(sym("box"), c);
    // Stored last, so a failed `class_new` leaves it null and a later `lessonlist_initclass` tries
    // again.
    s_lessonlist_class = c;
}

} // namespace

extern "C" void lessonlist_initclass(void) {
    if (!s_lessonlist_class)
        make_class();
}
