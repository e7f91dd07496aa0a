/*
** browser/calendar/calendar_stream.cpp
** The "calendarstream" box and the calendar's data model behind it. The
** model keeps, per age range, the calendar's events in range order; an
** event shows in the first range that covers it (the day a week back is in
** "7daysago" and in "last2weeks"). An event is left out only when it is
** listed already: two files opened in the same second both show. The model
** follows the calendar's "modified" and makes the box's tree again.
*/
#include "browser/calendar/calendar_stream.h"
#include "browser/calendar/calendar.h"
#include "browser/calendar/calendar_stream_component.h"

#include "core/classes/class_record.h"
#include "files/translation/translation.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/registry.h"
#include "qor/symbol.h"

#include <cstddef>
#include <mutex>
#include <new>
#include <unordered_set>
#include <vector>

using qor::calendar::Event;
using qor::calendar::StreamBox;

namespace {

// Two classes are built here: a data model that sorts the calendar's events into one list per age
// range, and a box that shows such a model. The box creates and owns its model, and owns the
// component whose rows ask the model for their text by message as they paint. When the calendar
// changes, the model refills its lists first and then sends "refresh" to the box. The class
// pointers and the row height are shared by all boxes. calendarstream_initclass has to run before
// a box can be made, since calendarstream_new returns null without the box class.
symbol *sym(const char *text) { return gensym(text); }
qlong arg(void *v) { return qlong(reinterpret_cast<intptr_t>(v)); }
void *word(qlong v) { return reinterpret_cast<void *>(v); }

constexpr qlong kBoxFlags = JBOX_DRAWFIRSTIN | JBOX_NODRAWBOX | JBOX_GROWBOTH;
// Pins the combined value, so a changed flag definition stops the build instead of silently
// changing the box's behaviour.
static_assert(kBoxFlags == 67);

// The position here is the category's number throughout, and model_update claims events in this
// order. The single days must stay ahead of the wider ranges: with "last2weeks" first, the events
// of "7daysago" would be listed there instead.
const char *const kCategories[qor::calendar::kStreamCategories] = {
    "today",    "yesterday", "2daysago", "3daysago",   "4daysago",      "5daysago",
    "6daysago", "7daysago",  "last2weeks", "last30days", "morethan30days"};

// One height for every box: "size" sent to one box also changes what the rows of the others report
// when they are next measured.
double g_rowheight = 24;
qorclass *g_box = nullptr;
qorclass *g_model = nullptr;
std::once_flag g_once;

// ---- the calendar's data model ----

struct Model {
    object ob;
    object *calendar;
    object *box;
    // The array is owned and has kStreamCategories entries. The events are borrowed from the
    // calendar, so the lists have to be refilled when it reports a change.
    std::vector<const Event *> *lists; // one per category
};

// Compares symbol addresses, which relies on gensym giving one symbol per text. An unknown or null
// category gives -1, which list_of turns into null.
qlong category_index(symbol *category) {
    for (qlong i = 0; i < qor::calendar::kStreamCategories; i++)
        if (category == sym(kCategories[i]))
            return i;
    return -1;
}

const std::vector<const Event *> *list_of(Model *x, symbol *category) {
    const qlong i = category_index(category);
    return i < 0 ? nullptr : &x->lists[i];
}

// The bounds check for the item messages: an unknown category, a negative index and one past the
// end all give null, so callers have a single case to handle.
const Event *event_of(Model *x, symbol *category, qlong index) {
    const std::vector<const Event *> *list = list_of(x, category);
    return list && index >= 0 && index < qlong(list->size()) ? (*list)[size_t(index)] : nullptr;
}

// Refills all the lists in one pass. `seen` spans the whole loop, not one category: an event
// inserted at index 7 fails to insert again at index 8, so the earlier range keeps it. It compares
// addresses, not contents. Each list is cleared before the calendar is tested, so without a
// calendar all end up empty.
void model_update(Model *x) {
    std::unordered_set<const Event *> seen;
    for (qlong c = 0; c < qor::calendar::kStreamCategories; c++) {
        std::vector<const Event *> &list = x->lists[c];
        list.clear();
        if (!x->calendar)
            continue;
        // All of a range at once: fetching each by its index would walk
        // the range again for every event.
        for (const Event *event : qor::calendar::events_in_range(sym(kCategories[c])))
            if (seen.insert(event).second)
                list.push_back(event);
    }
}

void *model_new(object *box) {
    auto *x = static_cast<Model *>(object_alloc(g_model));
    if (!x)
        return nullptr;
    x->box = box;
    x->lists = new (std::nothrow) std::vector<const Event *>[qor::calendar::kStreamCategories];
    // The calendar is found through the object bound to this symbol, and is looked up just this
    // once. With nothing bound there the model still works, with empty lists.
    x->calendar = static_cast<object *>(sym("##calhack##")->thing);
    // Attaching is what brings the calendar's "modified" and "free" to model_notify.
    if (x->calendar)
        object_attach_byptr_register(x, x->calendar, sym("nobox"));
    if (x->lists)
        model_update(x);
    return x;
}

// Detaches before the lists go, so that a later "modified" does not refill deleted memory. After
// the calendar's own "free" the pointer is already null and the detach is skipped.
void model_free(Model *x) {
    if (x->calendar)
        object_detach_byptr(x, x->calendar);
    delete[] x->lists;
    x->lists = nullptr;
}

void *model_notify(Model *x, symbol *, symbol *msg, void *sender, void *) {
    // The null test matters: without it a message with no sender would match a model that has no
    // calendar.
    if (sender && sender == x->calendar) {
        if (msg == sym("free")) {
            x->calendar = nullptr;
        } else if (msg == sym("modified")) {
            // The lists must be refilled before the box refreshes, because rebuilding the tree
            // asks this model for its counts at once.
            model_update(x);
            if (x->box)
                object_method(x->box, sym("refresh"));
        }
    }
    return nullptr;
}

void *m_numcategories(Model *) { return word(qor::calendar::kStreamCategories); }
void *m_categoryreference(Model *, void *index) { return qor::calendar::stream_category(arg(index)); }
void *m_numitems(Model *x, symbol *category) {
    const std::vector<const Event *> *list = list_of(x, category);
    return word(list ? qlong(list->size()) : 0);
}
// Either output may be null when the caller does not want it. A missing event gives null text,
// which a row takes as nothing to paint. The text points into the event's own string and is not a
// copy.
void *m_item(Model *x, symbol *category, void *index, const char **text, symbol **icon) {
    const Event *e = event_of(x, category, arg(index));
    if (text)
        *text = e ? e->name.c_str() : nullptr;
    if (icon)
        *icon = e ? e->filekind : nullptr;
    return nullptr;
}
// The category's own name is set first and stays when "datenames" has no entry for it, so a header
// still reads "today" without a translation. A null category gives an empty text.
void *m_headername(Model *, symbol *category, const char **text) {
    if (!text)
        return nullptr;
    *text = category ? category->name : "";
    const char *found = nullptr;
    if (category && localize_lookupstring(sym("datenames"), category, &found) == QERR_NONE && found)
        *text = found;
    return nullptr;
}
void *m_headericon(Model *, const char **text) {
    if (text)
        *text = "";
    return nullptr;
}
void *m_clicked(Model *, symbol *, void *) { return nullptr; }
void *m_doubleclicked(Model *x, symbol *category, void *index) {
    if (const Event *e = event_of(x, category, arg(index)))
        qor::calendar::open_event(*e);
    return nullptr;
}
// Null tells the row that there is nothing to drag, so calendar events cannot be dragged out of
// the list.
void *m_dragdescription(Model *, symbol *, void *, symbol **, symbol **) { return nullptr; }

void make_model_class() {
    qorclass *c = class_new("calendarstream_datamodel", qor::as_method(model_new), qor::as_method(model_free),
                            sizeof(Model), nullptr, ATOM_CANT, 0);
    if (!c)
        return;
    // These names are the protocol the component speaks; another model can stand behind the tree
    // by answering the same messages.
    const struct {
        const char *name;
        method m;
    } methods[] = {
        {"notify", qor::as_method(model_notify)},
        {"getnumcategories", qor::as_method(m_numcategories)},
        {"getcategoryreference", qor::as_method(m_categoryreference)},
        {"getnumitemsforcategory", qor::as_method(m_numitems)},
        {"getitemincategory", qor::as_method(m_item)},
        {"getcategoryheadername", qor::as_method(m_headername)},
        {"getcategoryheadericon", qor::as_method(m_headericon)},
        {"categoryitemclicked", qor::as_method(m_clicked)},
        {"categoryitemdoubleclicked", qor::as_method(m_doubleclicked)},
        {"getdragdescription", qor::as_method(m_dragdescription)},
    };
    for (const auto &m : methods)
        class_addmethod(c, m.m, m.name, ATOM_CANT, 0);
    // The name space must match the one calendarstream_new passes to object_new.
    class_register(sym("nobox"), c);
    g_model = c;
}

// ---- the box ----

void stream_redraw(StreamBox *x) { jbox_redraw(&x->b); }

// A refresh can come before a view has given the box a component; then just the redraw is left to
// do.
void stream_refresh(StreamBox *x) {
    if (x->component)
        x->component->rebuildTree();
    stream_redraw(x);
}

// A height of 0 or less keeps the current one but still has the tree measured again. So "size 30"
// sets 30 for all boxes, and "size 0" after it makes this box lay out its rows at 30.
void stream_size(StreamBox *x, double height) {
    if (height > 0)
        g_rowheight = height;
    if (x->component)
        x->component->rowHeightChanged();
    stream_redraw(x);
}

// The box owns its component, as the view that shows it does not.
void forget_component(StreamBox *x) {
    delete x->component;
    x->component = nullptr;
}

void stream_newpatcherview(StreamBox *x, object *view) {
    juce::Component *host = nullptr;
    object_method(view, sym("getcomponent"), &host);
    if (!host || !x->model)
        return;
    // A box has one component at a time: a newer view takes over, and the component made for the
    // earlier view is deleted first.
    forget_component(x);
    auto *c = new (std::nothrow) CalendarStreamComponent(&x->b.b_ob, view, x->model);
    if (!c)
        return;
    c->setVisible(true);
    // A nonzero result means the view did not take the component, so it is deleted here and
    // x->component stays null.
    if (object_method(view, sym("setcontainedcomponent"), x, c)) {
        delete c;
        return;
    }
    x->component = c;
    x->componentview = view;
}

// A view that goes takes its component with it: nothing may keep
// painting rows for a view that is no more.
void stream_freepatcherview(StreamBox *x, object *view) {
    // Another view of the same box may close while the component lives in this one, so the view is
    // compared before anything is deleted.
    if (view == x->componentview) {
        forget_component(x);
        x->componentview = nullptr;
    }
}
void stream_vis(StreamBox *x, object *view) { x->view = view; }
void stream_invis(StreamBox *x, object *) { x->view = nullptr; }

symbol *stream_getname(StreamBox *x) { return x->name; }
// Null is stored as the empty symbol, the same value a new box starts with, so getname has a
// symbol to return.
void stream_setname(StreamBox *x, symbol *name) { x->name = name ? name : sym(""); }

void *stream_notify(StreamBox *x, symbol *s, symbol *msg, void *sender, void *data) {
    return jbox_notify(&x->b, s, msg, sender, data);
}

// The component goes first because its tree items hold the model's pointer. The model follows,
// detaching itself from the calendar, and the jbox part is freed last.
void stream_free(StreamBox *x) {
    forget_component(x);
    x->view = nullptr;
    if (x->model)
        object_free(x->model);
    x->model = nullptr;
    jbox_free(&x->b);
}

void make_box_class() {
    qorclass *c = class_new("calendarstream", qor::as_method(calendarstream_new), qor::as_method(stream_free),
                            sizeof(StreamBox), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    c->c_flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, 0);
    const struct {
        const char *name;
        method m;
    } internal[] = {
        {"notify", qor::as_method(stream_notify)},
        {"patcherview_vis", qor::as_method(stream_vis)},
        {"patcherview_invis", qor::as_method(stream_invis)},
        {"newpatcherview", qor::as_method(stream_newpatcherview)},
        {"freepatcherview", qor::as_method(stream_freepatcherview)},
        {"getname", qor::as_method(stream_getname)},
        {"setname", qor::as_method(stream_setname)},
    };
    for (const auto &m : internal)
        class_addmethod(c, m.m, m.name, ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(stream_size), "size", ATOM_FLOAT, 0);
    class_addmethod(c, qor::as_method(stream_refresh), "refresh", 0);
    // Bound straight to the field: a row sets it by attribute name when a drag begins.
    class_addattr(c, attr_offset_new(sym("dragrole"), sym("symbol"), 0, nullptr, nullptr,
                                     qlong(offsetof(StreamBox, dragrole))));
    class_addattr(c, attr_offset_new(sym("calendar"), sym("object"), 0, nullptr, nullptr,
                                     qlong(offsetof(StreamBox, calendar))));
    class_attr_addattr_parse(c, sym("patching_rect"), sym("default"), sym("float64"), 0, "0. 0. 200. 200.");
    class_register(sym("box"), c);
    g_box = c;
}

} // namespace

namespace qor::calendar {

double stream_rowheight(void) { return g_rowheight; }

symbol *stream_category(qlong index) {
    return index >= 0 && index < kStreamCategories ? sym(kCategories[index]) : nullptr;
}

} // namespace qor::calendar

extern "C" {

void calendarstream_initclass(void) {
    // Repeated calls register nothing twice. The model's class comes first because each new box
    // creates a model by class name.
    std::call_once(g_once, [] {
        make_model_class();
        make_box_class();
    });
}

// The empty symbols are set before the dictionary is processed, so that a saved "dragrole"
// overrides the default and is not wiped by it. The model is made before jbox_ready, so it exists
// when a view asks for a component, which stream_newpatcherview refuses without one.
void *calendarstream_new(symbol *, qlong argc, atom *argv) {
    auto *d = static_cast<dictionary *>(object_dictionaryarg(argc, argv));
    if (!d || !g_box)
        return nullptr;
    auto *x = static_cast<StreamBox *>(object_alloc(g_box));
    if (!x)
        return nullptr;
    x->dragrole = sym("");
    x->name = sym("");
    if (jbox_new(&x->b, kBoxFlags, argc, argv) != QERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->model = static_cast<object *>(object_new(sym("nobox"), sym("calendarstream_datamodel"), &x->b.b_ob));
    attr_dictionary_process(x, d);
    jbox_ready(&x->b);
    return x;
}

} // extern "C"
