/*
** docs/tours/tour_guide.cpp
** The tour guide: its class, the tour window, moving from stop to stop,
** loading and unloading stop patchers with their masks and buttons, the
** notifications of its window, view and boxes, and the buttons' actions.
*/
#include "docs/tours/tour_guide.h"
#include "docs/tours/tour_button.h"
#include "docs/tours/tour_holder.h"
#include "docs/tours/tour_mask.h"
#include "docs/tours/tour_listener.h"
#include "docs/tours/tour_patcher.h"

#include "core/classes/class_record.h"
#include "patcher/naming/patcher_naming.h"
#include "patcher/patchers/generated_patcher.h"
#include "patcher/patchers/patcher_default.h"
#include "windows/frame/patcher_frame_component.h"
#include "windows/menus/jmenu_record.h"
#include "windows/toolbars/jtoolbar.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/defer.h"
#include "qor/dictionary.h"
#include "qor/jbox.h"
#include "qor/loader.h"
#include "qor/locatefile.h"
#include "qor/menu.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/patcher.h"
#include "qor/patcherview.h"
#include "qor/patchline.h"
#include "qor/post.h"
#include "qor/preferences.h"
#include "qor/registry.h"
#include "qor/sysmem.h"
#include "qor/translation.h"

#include <cmath>
#include <cstring>
#include <mutex>
#include <string>

namespace {

// Runs one tour: a guide opens a window patcher and shows one stop patcher at a time in an overlay
// view above it. A bang makes the window and goes to the first stop; each move unloads the old
// stop, loads the next, and collects its masks and buttons. Notices from the window, its view and
// the stop's boxes come back through one notify method, which defers the work that could free
// their sender. The sets of masked and button commands, rebuilt for each stop, decide which
// commands stay enabled. The guide's life is tied to the window: when the window patcher is freed,
// its notice frees the guide.
qorclass *s_tourguide_class = nullptr;
std::once_flag s_once;

symbol *sym(const char *name) { return gensym(name); }

bool is_set(symbol *s) { return s && s != sym(""); }

// The entries are symbols, which the set does not own, hence the reference flag: freeing the table
// must leave them alone.
hashtab *new_set() {
    hashtab *set = hashtab_new(0);
    if (set)
        hashtab_flags(set, HASHTAB_REFERENCE);
    return set;
}

// A missing set answers like an empty one, so callers need no test of their own.
bool in_set(hashtab *set, symbol *s) {
    void *found = nullptr;
    return set && hashtab_lookup(set, s, &found) == QERR_NONE;
}

void add_to_set(hashtab *set, symbol *s) {
    if (set && s)
        hashtab_store(set, s, s);
}

// The handle is taken by reference and nulled, so a second call on the same field does nothing.
void free_object(hashtab *&h) {
    if (h)
        object_free(h);
    h = nullptr;
}

void free_list(linklist *&l) {
    if (l)
        object_free(l);
    l = nullptr;
}

// The plain attach is tried first; only when it fails is the server registered under "nobox" in
// the same step. Without an attachment the guide would not hear the server's notices.
void attach(void *client, object *server) {
    if (server && object_attach_byptr(client, server) != QERR_NONE)
        object_attach_byptr_register(client, server, sym("nobox"));
}

void freemasks(_tourguide *x) {
    free_list(x->maskrects);
    free_list(x->maskboxes);
    free_object(x->maskedcommands);
}

void unloadstop(_tourguide *x) {
    // The fields are cleared before the patcher is freed, so a notice raised during its teardown,
    // such as "linedisconnected", no longer matches stopview and is dropped.
    if (object *p = x->stoppatcher) {
        x->stoppatcher = nullptr;
        x->stopview = nullptr;
        x->holder = nullptr;
        object_free(p);
    }
    freemasks(x);
    free_object(x->buttoncommands);
    free_list(x->listeners);
}

// The window position of the toolbar item that shows the command; false
// when the window has no frame or no such item.
bool getcmdrect(_tourguide *x, symbol *command, qrect *r) {
    if (!x->tourview)
        return false;
    juce::Component *frame = nullptr;
    object_method(x->tourview, sym("getframecomponent"), &frame);
    // The cast yields null both for a missing frame and for a frame of another kind, and the next
    // line then finds no item.
    auto *patcherframe = dynamic_cast<PatcherFrameComponent *>(frame);
    juce::Component *item = patcherframe ? patcherframe->getToolbarItemForCommand(command) : nullptr;
    // An item of zero width takes no room in the toolbar and is treated as absent.
    if (!item || item->getWidth() == 0)
        return false;
    // Both positions are on the screen, so their difference is relative to the frame: an item at
    // 140, 90 in a frame at 100, 50 gives 40, 40.
    const auto at = item->getScreenPosition() - patcherframe->getScreenPosition();
    *r = {double(at.x), double(at.y), double(item->getWidth()), double(item->getHeight())};
    return true;
}

// The commands a mask's toolbar item stands for: its own, a control's
// enabler or a menu's default command.
void add_masked(_tourguide *x, symbol *command) {
    add_to_set(x->maskedcommands, command);
    // The menu table is asked only when no control has the name. A control or menu without a
    // further command adds nothing, since add_to_set passes over null.
    if (t_jcontrol *control = jcontrol_lookup(command)) {
        add_to_set(x->maskedcommands, control->c_enabler);
    } else if (auto *menu = reinterpret_cast<t_jmenu *>(jmenu_lookup(command))) {
        add_to_set(x->maskedcommands, menu->m_defaultcommand);
    }
}

void addmask(_tourguide *x, object *box) {
    object *mask = jbox_get_object(box);
    symbol *command = object_attr_getsym(mask, sym("command"));
    qrect r{};
    if (is_set(command)) {
        // A command with no item in this window leaves the stop without
        // this hole, and the command disabled.
        if (!getcmdrect(x, command, &r))
            return;
        add_masked(x, command);
    } else {
        // The box's rectangle is in the stop view's coordinates, while the list holds overlay
        // coordinates. With offsets 0 and 40, a box at 20, 30 is stored at 20, 70.
        jbox_get_rect_for_view(box, x->stopview, &r);
        r.x += double(x->offsetx);
        r.y += double(x->offsety);
    }
    // The list frees its rectangles as raw memory, so each needs its own sysmem block; the local
    // one would not do.
    auto *copy = static_cast<qrect *>(sysmem_newptr(sizeof(qrect)));
    if (!copy)
        return;
    *copy = r;
    // Both lists grow together, after the last early return, so index i names the same mask in
    // each; updatemasks depends on that.
    linklist_append(x->maskrects, copy);
    linklist_append(x->maskboxes, box);
    attach(x, box);
}

// The next box is read from the current one after the visit, so a visitor must not delete the box
// it is given.
template <class F> void each_box_of(_tourguide *x, const char *classname, F &&visit) {
    for (object *box = jpatcher_get_firstobject(x->stoppatcher); box; box = jbox_get_nextobject(box)) {
        object *o = jbox_get_object(box);
        if (o && object_classname(o) == sym(classname))
            visit(box, o);
    }
}

void setupmasks(_tourguide *x) {
    freemasks(x);
    x->maskrects = linklist_new();
    x->maskboxes = linklist_new();
    x->maskedcommands = new_set();
    if (!x->maskrects || !x->maskboxes)
        return;
    // The boxes belong to the stop patcher and are only referenced, while the rectangles are
    // blocks the list itself must release. Both flags are set before the first mask is appended.
    linklist_flags(x->maskboxes, LINKLIST_REFERENCE);
    linklist_flags(x->maskrects, LINKLIST_RAWMEMORY);
    each_box_of(x, "tourmask", [x](object *box, object *) { addmask(x, box); });
}

void attachbuttons(_tourguide *x) {
    free_object(x->buttoncommands);
    x->buttoncommands = new_set();
    each_box_of(x, "tourbutton", [x](object *box, object *button) {
        attach(x, box);
        symbol *identifier = object_attr_getsym(button, sym("identifier"));
        // Three characters are compared and then skipped: "pv_zoom" adds "zoom" to the set. Other
        // identifiers are stop ids or plain selectors and enable no command.
        if (identifier && std::strncmp(identifier->name, "pv_", 3) == 0)
            add_to_set(x->buttoncommands, gensym(identifier->name + 3));
    });
}

// The four components are passed as an array that starts at red, which relies on jrgba keeping
// red, green, blue and alpha as consecutive doubles.
void set_color(object *o, const char *attr, const jrgba &c) {
    object_attr_setdouble_array(o, sym(attr), 4, const_cast<double *>(&c.red));
}

// Loads a stop and builds all that hangs on it: colours, view, holder, masks and buttons. It does
// not unload what was there before; tourguide_gotostop does that first. When the file is not found
// or does not load, stoppatcher keeps the value it had, which after an unload is null.
void loadpatcher(_tourguide *x, symbol *name, qlong notopaque, qlong lockedit) {
    x->listeners = linklist_new();
    if (x->listeners)
        linklist_flags(x->listeners, LINKLIST_REFERENCE);
    char filename[256];
    // At most 255 characters are copied and the last byte is set by hand, because strncpy adds no
    // terminator when the name fills the buffer.
    std::strncpy(filename, name ? name->name : "", sizeof filename - 1);
    filename[sizeof filename - 1] = '\0';
    int16_t path = 0;
    uint32_t type = 0;
    if (!filename[0] || locatefile_extended(filename, &path, &type, nullptr, 0) != QERR_NONE)
        return;
    // Boxes made while the stop loads find their guide by this name; it
    // is cleared whatever the load did.
    symbol *binding = sym("__tourguide__");
    binding->thing = &x->ob;
    object *p = fileload(filename, path);
    binding->thing = nullptr;
    if (!p)
        return;
    x->stoppatcher = p;
    // For a stop that is not opaque, the window takes over the stop's own locked colour and the
    // stop turns fully transparent. Otherwise the window returns to the tour's colour, undoing
    // what an earlier stop may have set.
    if (notopaque) {
        jrgba c{};
        object_attr_getdouble_array(p, sym("locked_bgcolor"), 4, &c.red);
        set_color(x->tourpatcher, "locked_bgcolor", c);
        set_color(x->tourpatcher, "editing_bgcolor", c);
        set_color(p, "locked_bgcolor", jrgba{0, 0, 0, 0});
    } else {
        set_color(x->tourpatcher, "locked_bgcolor", x->bgcolor);
        set_color(x->tourpatcher, "editing_bgcolor", x->bgcolor);
    }
    // The global binding is gone by now; storing the guide in the patcher under the same name
    // keeps it within reach of the stop later on.
    object_obex_storeflags(p, binding, &x->ob, 1);
    dictionary *d = dictionary_new();
    if (d)
        dictionary_appendobject(d, sym("ownerview"), x->tourview);
    atom args[3];
    // The view takes its patcher, the class name of its holder and a dictionary of holder
    // attributes, in this order. The "ownerview" entry ends in the holder's setter, which passes
    // the tour view to the overlay.
    atom_setobj(args, p);
    atom_setsym(args + 1, sym("tourholder"));
    atom_setobj(args + 2, d);
    x->stopview = static_cast<object *>(object_new_typed(sym("nobox"), sym("patcherview"), 3, args));
    if (x->stopview)
        object_attr_setobj(x->stopview, sym("owner"), &x->ob);
    if (d) {
        // The dictionary holds the tour view by reference, never freeing it.
        dictionary_chuckentry(d, sym("ownerview"));
        object_free(d);
    }
    object_attr_setchar(p, sym("noedit"), char(lockedit));
    if (x->tourview)
        object_attr_setchar(x->tourview, sym("overridelockedcommandenable"), 1);
    if (x->stopview) {
        object_method(x->stopview, sym("getholder"), &x->holder);
        if (x->holder) {
            // The origin of the patcher area inside the overlay becomes the mask offset, cut to
            // whole units: 12.7 becomes 12.
            qrect r{};
            object_method(x->holder, sym("getpatcherrect"), &r);
            x->offsetx = qlong(r.x), x->offsety = qlong(r.y);
        }
    }
    // This has to follow the view and the offsets, since both go into the rectangles of masks that
    // have no command.
    setupmasks(x);
    attachbuttons(x);
    attach(x, x->stopview);
}

void makepatcher(_tourguide *x) {
    // The window is described as attribute text and parsed into a dictionary. The title is quoted
    // where needed, so that one with spaces stays a single value.
    std::string text = "@defrect 0. 0. " + std::to_string(x->width) + " " +
                       std::to_string(x->height) + " @title " + mayquote(x->title->name) +
                       " @presentation 0";
    dictionary *d = dictionary_sprintf("%s", text.c_str());
    object *p = d ? qor::generated_patcher_new(d) : nullptr;
    if (!p)
        return;
    object_attr_setchar(p, sym("locked"), char(x->locked));
    qor::generated_window_message(p, {"flags", "nogrow"});
    qor::generated_window_message(p, {"exec"});
    // Attaching comes before the window is shown, so the guide already listens for the "free"
    // notice that ends its own life.
    attach(x, p);
    x->tourpatcher = p;
    object_method(p, sym("vis"));
    // The view is asked for only after "vis", once the patcher has been told to show itself.
    x->tourview = jpatcher_get_firstview(p);
    if (x->tourview) {
        object_attr_setobj(x->tourview, sym("owner"), &x->ob);
        object_attr_setchar(x->tourview, sym("drawer_cantresize"), 1);
        attach(x, x->tourview);
    }
}

void updatemasks(_tourguide *x) {
    if (!x->maskrects || !x->maskboxes)
        return;
    const qlong n = linklist_getsize(x->maskboxes);
    for (qlong i = 0; i < n; ++i) {
        auto *box = static_cast<object *>(linklist_getindex(x->maskboxes, i));
        auto *r = static_cast<qrect *>(linklist_getindex(x->maskrects, i));
        // Only masks with a command are measured again, as toolbar items can move when the window
        // changes. Box masks keep their rectangle, and so does a command whose item cannot be
        // found now.
        symbol *command = box && r ? object_attr_getsym(jbox_get_object(box), sym("command")) : nullptr;
        qrect now{};
        if (is_set(command) && getcmdrect(x, command, &now))
            *r = now;
    }
}

void postanimationupdate(_tourguide *x, symbol *, short, atom *) {
    // The overlay follows the window first; the toolbar items are then measured in the frame's new
    // layout.
    if (x->holder)
        object_method(x->holder, sym("updateownerrect"));
    updatemasks(x);
}

void doselector_deferred(_tourguide *x, symbol *s, short, atom *) { qor::tourguide_doselector(x, s); }

void end(_tourguide *x) {
    if (x->tourview)
        object_attr_setobj(x->tourview, sym("owner"), nullptr);
    // The guide may be gone when this call returns, so nothing after it, here or in a caller, may
    // touch x.
    if (object *p = x->tourpatcher)
        object_free(p); // its "free" notice frees the guide
}

void lines_to_listeners(_tourguide *x, symbol *msg, object *line) {
    // Passes a connection on to the stop's listeners as its two end boxes; a line with an end
    // missing is dropped.
    object *from = line ? jpatchline_get_box1(line) : nullptr;
    object *to = line ? jpatchline_get_box2(line) : nullptr;
    if (!from || !to || !x->listeners)
        return;
    linklist_methodall(x->listeners, msg, from, to);
}

void tourguide_notify(_tourguide *x, symbol *, symbol *msg, void *sender, void *data) {
    if (msg == sym("tour_mouseup")) {
        // The action may move to another stop and so free the patcher that holds the button now
        // sending this notice. Deferring lets the button's mouse method return first.
        defer_low(x, reinterpret_cast<deferfn>(doselector_deferred), static_cast<symbol *>(data), 0,
                  nullptr);
    } else if (msg == sym("tourmask_mousedown")) {
        auto *command = static_cast<symbol *>(data);
        // An empty command would reach the view as a message of no name.
        if (is_set(command) && x->tourview)
            object_method(x->tourview, command);
    } else if (msg == sym("free")) {
        // The guide is attached to boxes and views too, and their end must not end the tour; only
        // the window patcher's does.
        if (sender == x->tourpatcher) {
            // The window's view may outlive this notice; it must not keep
            // a freed guide as its owner.
            if (x->tourview)
                object_attr_setobj(x->tourview, sym("owner"), nullptr);
            // Clearing the field first keeps tourguide_free from detaching from a patcher that is
            // already being freed.
            x->tourpatcher = nullptr;
            x->tourview = nullptr;
            object_free(x);
        }
    } else if (msg == sym("attr_modified")) {
        if (sender != x->tourview || !data)
            return;
        auto *name = static_cast<symbol *>(object_method(data, sym("getname")));
        if (name == sym("rect"))
            defer_low(x, reinterpret_cast<deferfn>(postanimationupdate), nullptr, 0, nullptr);
        else if (name == sym("locked") && x->stoppatcher)
            object_attr_setchar(x->stoppatcher, sym("locked"),
                                char(object_attr_getlong(x->tourview, sym("locked"))));
    } else if (msg == sym("lineconnected") || msg == sym("linedisconnected")) {
        if (sender == x->stopview)
            lines_to_listeners(x, msg, static_cast<object *>(data));
    }
}

void tourguide_bang(_tourguide *x) {
    if (x->stopcount <= 0) {
        // Nothing will ever free a guide that opens no window.
        defer_low(x, reinterpret_cast<deferfn>(object_free), nullptr, 0, nullptr);
        return;
    }
    makepatcher(x);
    if (!x->tourpatcher)
        return;
    qor::tourguide_gotostop(x, x->stops[0].id);
    // Written only once a window exists; the two returns above leave the preference as it was.
    preferences_setlong("startuptour", 0);
}

void *tourguide_updatecommand_method(_tourguide *x, symbol *command, qlong *decides) {
    qor::tourguide_updatecommand(x, command, decides);
    // Two answers go back: the guide's decision through the pointer, and the enabled state as the
    // return value, cast to fit the method's type.
    return reinterpret_cast<void *>(object_commandenabled(x, command));
}

void tourguide_dblclick(_tourguide *x) {
    if (x->tourpatcher)
        x->tourview = jpatcher_get_firstview(x->tourpatcher);
    loadpatcher(x, sym("tourtester.qorpat"), 0, 0);
}

void tourguide_free(_tourguide *x) {
    x->freeing = 1;
    unloadstop(x);
    if (x->tourpatcher) {
        // The window is detached here and not freed: ownership runs the other way, from the
        // window's end to the guide's.
        object *p = x->tourpatcher;
        x->tourpatcher = nullptr;
        object_detach_byptr(x, p);
    }
    // The table goes before the array, because its entries point into the array.
    free_object(x->stopsbyid);
    if (x->stops)
        sysmem_freeptr(x->stops);
    x->stops = nullptr;
}

void *tourguide_new_instance(symbol *, qlong argc, atom *argv) {
    symbol *name = argc > 0 && argv && atom_gettype(argv) == ATOM_SYM ? atom_getsym(argv) : sym("");
    return qor::tourguide_new(name);
}

void make_class() {
    qorclass *c = class_new("tourguide", qor::as_method(tourguide_new_instance),
                            qor::as_method(tourguide_free), sizeof(_tourguide), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    class_addmethod(c, qor::as_method(tourguide_bang), "bang", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(tourguide_dblclick), "dblclick", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(tourguide_notify), "notify", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(tourguide_updatecommand_method), "updatecommand", ATOM_CANT, 0);
    class_register(sym("box"), c);
    s_tourguide_class = c;
}

} // namespace

extern "C" {

void tourguide_initclass(void) {
    // Both qor_showtour and tourguide_new come through here, so the call may repeat; the once flag
    // keeps the guide's class from being made twice.
    std::call_once(s_once, make_class);
    tourholder_initclass();
    tourmask_initclass();
    tourbutton_initclass();
    tourpatcher_initclass();
    tourlistener_initclass();
}

void qor_showtour(object *, symbol *name) {
    tourguide_initclass();
    atom a;
    atom_setsym(&a, name ? name : sym(""));
    // The pointer is not kept. The guide frees itself, either deferred from the bang when there
    // are no stops or on the end of its window.
    if (auto *guide = static_cast<object *>(object_new_typed(sym("box"), sym("tourguide"), 1, &a)))
        object_method(guide, sym("bang"));
}

} // extern "C"

namespace qor {

_tourguide *tourguide_new(symbol *name) {
    tourguide_initclass();
    if (!s_tourguide_class)
        return nullptr;
    auto *x = static_cast<_tourguide *>(object_alloc(s_tourguide_class));
    if (!x)
        return nullptr;
    // The defaults must be in place before the file is read, since reading replaces only the
    // values it accepts.
    x->filename = name ? name : sym("");
    x->width = 800, x->height = 600;
    x->title = gensym_tr("Welcome");
    x->overlaycolor = {0, 0, 0, 0.4};
    x->bgcolor = {0.33, 0.33, 0.31, 1};
    x->stopsbyid = hashtab_new(0);
    // The values are addresses inside the stops array, not blocks of their own, so the table must
    // not try to free them as objects.
    if (x->stopsbyid)
        hashtab_flags(x->stopsbyid, HASHTAB_DATA);
    tourguide_read(x);
    return x;
}

void tourguide_gotostop(_tourguide *x, symbol *id) {
    void *found = nullptr;
    if (!id || !x->stopsbyid || hashtab_lookup(x->stopsbyid, id, &found) != QERR_NONE || !found) {
        object_error(&x->ob, "no tour stop %s", id ? id->name : "");
        return;
    }
    auto *stop = static_cast<_tourstop *>(found);
    // The table holds addresses within the array, so the difference is the stop's index. Moving
    // from index 1 to index 2 gives a direction of 1 - 2 = -1, and previous then becomes 2 for the
    // next move.
    x->current = stop - x->stops;
    x->direction = x->previous - x->current;
    x->previous = x->current;
    if (x->tourpatcher) {
        jpatcher_set_locked(x->tourpatcher, char(stop->locked));
        object_attr_setchar(x->tourpatcher, sym("noedit"), char(stop->locked));
    }
    // Unloading waits until the id has been found, so an unknown id leaves the present stop on
    // screen.
    unloadstop(x);
    loadpatcher(x, stop->patcher, stop->notopaque, stop->lockedit);
    if (x->stoppatcher)
        object_attr_setchar(x->stoppatcher, sym("locked"), char(stop->locked));
    if (x->tourview)
        patcherview_set_locked(x->tourview, char(stop->locked));
}

void tourguide_doselector(_tourguide *x, symbol *s) {
    if (!s)
        return;
    // The fixed selectors are tested before stop ids, so a stop whose id is "next" or "end" cannot
    // be reached through a button.
    if (s == sym("prev")) {
        if (x->current > 0)
            tourguide_gotostop(x, x->stops[x->current - 1].id);
    } else if (s == sym("end")) {
        end(x);
    } else if (s == sym("next")) {
        // Moves stop at both ends without wrapping: with 5 stops, "next" does nothing at index 4,
        // and "prev" does nothing at index 0.
        if (x->current < x->stopcount - 1)
            tourguide_gotostop(x, x->stops[x->current + 1].id);
    } else if (s == sym("unlock") || s == sym("lock")) {
        if (x->tourview)
            object_attr_setchar(x->tourview, sym("locked"), s == sym("lock"));
    } else if (s == sym("presentation") || s == sym("patching")) {
        if (x->tourview)
            object_attr_setchar(x->tourview, sym("presentation"), s == sym("presentation"));
    } else if (s == sym("meta_lessons")) {
        if (object *p = jpatcher_newdefault())
            if (object *view = jpatcher_get_firstview(p))
                object_handlecommand(view, sym("lessonbrowser"), nullptr, nullptr, nullptr);
    } else if (s == sym("meta_docs")) {
        if (object *app = sym("qor")->thing)
            object_method(app, sym("showunibrowser"));
    } else if (std::strncmp(s->name, "pv_", 3) == 0) {
        // The bare prefix names no command and is dropped, rather than sent as a message without a
        // name.
        if (x->tourview && s->name[3])
            object_method(x->tourview, gensym(s->name + 3));
    } else {
        tourguide_gotostop(x, s);
    }
}

void tourguide_updatecommand(_tourguide *x, symbol *command, qlong *decides) {
    if (!decides)
        return;
    // Button commands come first and stay with the view even when no mask shows them. With only
    // "save" masked, "save" gives 0 and "open" gives 1; while no mask set exists, all but button
    // commands are disabled.
    if (in_set(x->buttoncommands, command))
        *decides = 0;
    else if (x->maskedcommands)
        *decides = in_set(x->maskedcommands, command) ? 0 : 1;
    else
        *decides = 1;
}

} // namespace qor
