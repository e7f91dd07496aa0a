/*
** patcher/messages/plain_messages.cpp
** The patcher's plain messages that act on its boxes, owner, collective
** and neighbours: showing and editing, notices, errors shown in its
** message bar, the relayed folder path, and messages passed on to boxes,
** the hub and the project.
*/
#include "patcher/messages/patcher_messages.h"

#include "core/classes/class_record.h"

#include "patcher/controller/controller_record.h"
#include "patcher/document/patcher_vis.h"
#include "patcher/naming/patcher_naming.h"
#include "patcher/notify/patcher_messagebar.h"
#include "patcher/notify/patcher_notify.h"
#include "patcher/patchers/patcher_internal.h"
#include "patcher/patchers/patcher_object.h"
#include "patcher/patchers/patchers_hooks.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/inout.h"
#include "qor/linklist.h"
#include "qor/class.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/path.h"
#include "qor/sysmem.h"
#include "qor/symbol.h"

#include <string>
#include <vector>

namespace {

// object_getmethod answers method_false, not null, for a message the
// object does not take.
bool answers(void *x, symbol *s) {
    // A null object gives a null method, so callers may pass a pointer they have not tested.
    method m = x ? object_getmethod(x, s) : nullptr;
    return m && m != method_false;
}

// Copies the box pointers out first, so a message that changes the patcher's list does not disturb
// the loop over the copy. Nothing is retained: the pointers are good only while the boxes live. A
// null patcher or a missing list gives an empty vector.
std::vector<object *> boxes_of(jpatcher *x) {
    std::vector<object *> out;
    if (x && x->p_boxes)
        for (linklist_element *e = x->p_boxes->l_head; e; e = e->next)
            if (e->item)
                out.push_back(static_cast<object *>(e->item));
    return out;
}

void *nothing_msg(object *) { return nullptr; }

void *snaptogrid_notify_msg(object *p) {
    jpatcher_patchernotify(p, gensym("snaptogrid"));
    return nullptr;
}

// A collective counts the patchers that hold it ("fopen", "fclose") and
// closes after the last; any other object is retained.
void collective_hold(object *collective, bool hold) {
    symbol *how = gensym(hold ? "fopen" : "fclose");
    if (zgetfn(collective, how))
        object_method(collective, how);
    else if (hold)
        object_retain(collective);
    else
        object_release(collective);
}

// Swaps the collective the patcher holds. Setting the one already there returns early, so it is
// not counted a second time, and null just lets go of the old one.
void *setcoll_msg(object *p, object *collective) {
    jpatcher *x = qor::patcher_record(p);
    if (!x || !x->p_extra || x->collective == collective)
        return nullptr;
    // The flag tells whether the stored pointer came with a hold of its own; a pointer stored
    // without one is not let go here, which keeps holds and releases in pairs.
    if (x->collective && x->p_extra->holds_collective)
        collective_hold(x->collective, false);
    x->collective = collective;
    x->p_extra->holds_collective = collective != nullptr;
    if (collective)
        collective_hold(collective, true);
    return nullptr;
}

// Stores the collective before the window is shown, and marks the patcher as not editable after
// it. The window messages are sent only for a non-zero flag.
void *frontcoll_msg(object *p, object *collective, qlong flag) {
    setcoll_msg(p, collective);
    if (flag) {
        object_method_parse(p, gensym("window"), "flags noclose", nullptr);
        object_method_parse(p, gensym("window"), "exec", nullptr);
    }
    jpatcher_vis_imp(p, 1);
    if (jpatcher *x = qor::patcher_record(p))
        x->p_noedit = 1;
    return nullptr;
}

// The "thispatcher" box that relays a message to its patcher lends its
// second outlet for the answer while it does.
void *path_msg(object *p) {
    // The lent outlet is found through the symbol's thing pointer. When nobody lends one there is
    // nowhere to answer, and the message ends without a result.
    auto *out = static_cast<object *>(gensym("g_thispatcher_out2")->thing);
    // The folder is that of the top patcher, so a subpatcher answers with the path of the file it
    // lies in; a zero vol ends the message without an answer.
    jpatcher *top = qor::patcher_record(jpatcher_get_toppatcher(p));
    if (!out || !top || !top->vol)
        return nullptr;
    char text[2049];
    text[0] = 0;
    if (path_topathname(static_cast<int16_t>(top->vol), "", text) != QERR_NONE)
        return nullptr;
    std::string folder = text;
    // Makes the path end in one slash: "/a/b" becomes "/a/b/", while "/a/b/" stays as it is. The
    // size test keeps the result within 2048 characters; a longer path goes out without the slash.
    if (folder.size() < 2048 && (folder.empty() || folder.back() != '/'))
        folder += '/';
    // The whole path is sent as the message name with no arguments, so spaces in it do not split
    // it into atoms.
    outlet_anything(reinterpret_cast<outlet *>(out), gensym(folder.c_str()), 0, nullptr);
    return nullptr;
}

// The position arrives as a float and the cast cuts its fraction off, so 2.9 asks for position 2.
void *setundoredopos_msg(object *p, double position) {
    jpatcher *x = qor::patcher_record(p);
    if (x && x->controller)
        jpatchercontroller_undo_or_redo_to_position(x->controller, static_cast<qlong>(position));
    return nullptr;
}

// Only the first atom is used to find the box. Without atoms the answer is -1; an atom that
// matches no box gives null, the same answer as success.
void *grabfocus_msg(object *p, symbol *, qlong argc, atom *argv) {
    if (argc < 1 || !argv)
        return reinterpret_cast<void *>(qlong{-1});
    if (object *box = jpatcher_boxfromatom(p, argv))
        jpatcher_boxnotify(p, box, gensym("grabfocus"));
    return nullptr;
}

void *show_msg(object *p) {
    jpatcher_vis_imp(p, 1);
    return nullptr;
}

// Prefers the editor of the object held by the box around this patcher, and falls back to showing
// the patcher's own window.
void *editobject_msg(object *p) {
    jpatcher *x = qor::patcher_record(p);
    object *held = x && x->box ? static_cast<object *>(object_attr_getobj(x->box, gensym("object")))
                               : nullptr;
    // The patcher takes "editobject" itself, so without the test against p a box that holds this
    // patcher would send the message back here without end.
    if (held && held != p && answers(held, gensym("editobject")))
        object_method(held, gensym("editobject"));
    else
        jpatcher_vis_imp(p, 1);
    return nullptr;
}

void *setbglock_msg(object *p, qlong value) {
    if (jpatcher *x = qor::patcher_record(p)) {
        // The value is stored before the notification, so whoever reacts to it reads the new
        // state. The cast keeps the low byte: 256 would be stored as 0.
        x->bglocked = static_cast<char>(value);
        jpatcher_patchernotify(p, gensym("bglocked"));
    }
    return nullptr;
}

// Joins atoms into one string. Size and pointer start empty so that atom_gettext supplies the
// buffer; its text is copied before the buffer is freed. No atoms, a failure or a null buffer all
// give an empty string, which the callers take as nothing to show.
std::string text_of(qlong argc, atom *argv, qlong flags) {
    char *text = nullptr;
    qlong size = 0;
    std::string out;
    if (argc > 0 && atom_gettext(argc, argv, &size, &text, flags) == QERR_NONE && text)
        out = text;
    sysmem_freeptr(text);
    return out;
}

void *error_msg(object *p, symbol *, qlong argc, atom *argv) {
    std::string text = text_of(argc, argv, 0);
    if (!text.empty())
        jpatcher_error_obtrusive_owner(p, p, text.c_str(), nullptr, 0, nullptr, nullptr, nullptr);
    return nullptr;
}

// The last atom is the link and those before it are the text: with four atoms, the first three
// make the text and argv + 3 the link. A single atom leaves the text empty, so nothing is shown.
void *errorwithlink_msg(object *p, symbol *, qlong argc, atom *argv) {
    if (argc < 1)
        return nullptr;
    std::string text = text_of(argc - 1, argv, GETTEXT_NO_QUOTES);
    std::string link = text_of(1, argv + argc - 1, GETTEXT_NO_QUOTES);
    if (!text.empty() && !link.empty())
        jpatcher_error_obtrusive_owner(p, p, text.c_str(), nullptr, 0, link.c_str(), link.c_str(),
                                       nullptr);
    return nullptr;
}

// Boxes are asked one by one from a copy of the list, and those without a "dump" message are
// passed over.
void *dumpboxes_msg(object *p) {
    for (object *box : boxes_of(qor::patcher_record(p)))
        if (answers(box, gensym("dump")))
            object_method(box, gensym("dump"));
    return nullptr;
}

// Carries the value through the walk's untyped argument. It lives on the stack of setrock_msg, so
// the callback must not keep the pointer after the walk.
struct Enable {
    qlong value;
};

// Called directly with the atom count and the atoms, the way a "pcontrol"
// reaches the subpatchers its outlet feeds.
void *setrock_msg(object *p, qlong argc, atom *argv) {
    // Missing atoms count as zero. The single atom 1 sends "enable" 1 with walk flags 2; the atoms
    // 1 1 send the same value with flags 3.
    Enable e = {argc > 0 ? atom_getlong(argv) : 0};
    qlong nested = argc > 1 ? atom_getlong(argv + 1) : 0;
    jpatcher_iterate(
        p,
        [](void *arg, object *o) -> qlong {
            if (answers(o, gensym("enable")))
                object_method(o, gensym("enable"), static_cast<Enable *>(arg)->value);
            return 0;
        },
        &e, nested ? 3 : 2, nullptr);
    return nullptr;
}

// Does nothing for a patcher without a box around it, or when that box lacks the attribute, so
// "offset" and "border" can be sent to a patcher of either kind.
void set_box_attr(object *p, const char *name, qlong argc, atom *argv) {
    jpatcher *x = qor::patcher_record(p);
    if (x && x->box && object_attr_get(x->box, gensym(name)))
        object_attr_setvalueof(x->box, gensym(name), argc, argv);
}

// Both numbers go in as one two-atom value, so the attribute is set once and not half at a time.
void *offset_msg(object *p, qlong dx, qlong dy) {
    atom a[2];
    atom_setlong(a, dx);
    atom_setlong(a + 1, dy);
    set_box_attr(p, "offset", 2, a);
    return nullptr;
}

void *border_msg(object *p, qlong value) {
    atom a;
    atom_setlong(&a, value);
    set_box_attr(p, "border", 1, &a);
    return nullptr;
}

// The value is already a pointer, so it serves as the walk's argument directly and reaches each
// object that answers unchanged.
void *notifypreview_msg(object *p, void *value) {
    jpatcher_iterate(
        p,
        [](void *arg, object *o) -> qlong {
            if (answers(o, gensym("notifypreview")))
                object_method(o, gensym("notifypreview"), arg);
            return 0;
        },
        value, 3, nullptr);
    return nullptr;
}

void *showproject_msg(object *p) {
    jpatcher *x = qor::patcher_record(p);
    if (x && x->project)
        object_method(x->project, gensym("vis"));
    return nullptr;
}

void *releaseresources_msg(object *p) {
    jpatcher *x = qor::patcher_record(p);
    if (x && x->p_filewatcher) {
        object *watcher = x->p_filewatcher;
        // Cleared before the free, so code that runs during it finds no watcher, and a repeated
        // message does nothing.
        x->p_filewatcher = nullptr;
        object_free(watcher);
    }
    return nullptr;
}

// The hub comes through a hook that may not be set; a missing hook or a null patcher gives null,
// which both callers take as nothing to do.
object *hub_of(object *p) {
    auto hub = qor::patchers_hooks().parameter_hub;
    return hub && p ? hub(p, 0) : nullptr;
}

void *backtodefault_msg(object *p, symbol *s) {
    if (object *hub = hub_of(p))
        object_method(hub, gensym("backtodefault"), s);
    return nullptr;
}

void *preparetofree_msg(object *p) {
    // The hub asked is that of the top patcher, while the patcher passed along is the one about to
    // go; "backtodefault" asks with the patcher itself.
    if (object *hub = hub_of(jpatcher_get_toppatcher(p)))
        object_method(hub, gensym("bogusify"), p);
    return nullptr;
}

} // namespace

extern "C" void jpatcher_plainmessages_initclass(qorclass *c) {
    using qor::as_method;
    // One message with at most one argument type, which must fit the parameters its function takes
    // after the patcher.
    struct Row {
        const char *name;
        method fn;
        int type;
    };
    const Row rows[] = {
        {"assist", as_method(nothing_msg), ATOM_CANT},
        {"inletinfo", as_method(nothing_msg), ATOM_CANT},
        {"snaptogrid_notify", as_method(snaptogrid_notify_msg), ATOM_CANT},
        {"setcoll", as_method(setcoll_msg), ATOM_CANT},
        {"frontcoll", as_method(frontcoll_msg), ATOM_CANT},
        {"path", as_method(path_msg), ATOM_NONE},
        {"setundoredopos", as_method(setundoredopos_msg), ATOM_FLOAT},
        {"grabfocus", as_method(grabfocus_msg), ATOM_GIMME},
        {"mousedoubleclick", as_method(show_msg), ATOM_CANT},
        {"dblclick", as_method(show_msg), ATOM_CANT},
        {"editobject", as_method(editobject_msg), ATOM_CANT},
        {"setbglock", as_method(setbglock_msg), ATOM_LONG},
        {"error", as_method(error_msg), ATOM_GIMME},
        {"errorwithlink", as_method(errorwithlink_msg), ATOM_GIMME},
        {"dumpboxes", as_method(dumpboxes_msg), ATOM_NONE},
        {"setrock", as_method(setrock_msg), ATOM_CANT},
        {"border", as_method(border_msg), ATOM_LONG},
        {"notifypreview", as_method(notifypreview_msg), ATOM_CANT},
        {"showproject", as_method(showproject_msg), ATOM_CANT},
        {"releaseresources", as_method(releaseresources_msg), ATOM_CANT},
        {"backtodefault", as_method(backtodefault_msg), ATOM_DEFSYM},
        {"preparetofree", as_method(preparetofree_msg), ATOM_CANT},
    };
    for (const Row &row : rows)
        class_addmethod(c, row.fn, row.name, row.type, 0);
    // Added apart from the table because it needs two argument types and a row has room for one.
    class_addmethod(c, as_method(offset_msg), "offset", ATOM_LONG, ATOM_LONG, 0);
}
