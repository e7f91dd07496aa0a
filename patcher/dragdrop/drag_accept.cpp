/*
** patcher/dragdrop/drag_accept.cpp
** A patcher answering a drag: which list of drop actions the dragged
** items' roles choose, in a fixed order; a locked patcher offering only
** the module lists; the enter, move, exit and drop messages around it,
** and a drop forced into the middle of a view.
*/
#include "patcher/dragdrop/patcher_dragdrop.h"

#include "files/translation/translation.h"
#include "patcher/dragdrop/dragdrop_hooks.h"
#include "patcher/dragdrop/dragdrop_internal.h"
#include "patcher/patchers/patcher_internal.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/geometry.h"
#include "qor/legacy.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstring>
#include <set>

using qor::dragdrop_hooks;

namespace {

// Patchers asked whether they could accept: they add no actions.
std::set<object *> &asking_only() {
    static std::set<object *> patchers;
    return patchers;
}

// The roles whose own list a patcher of the "box" namespace offers, in
// the order they are tried after the named ones.
constexpr struct {
    // Role and list differ only for "vectorimagefile", which shares the list of "imagefile".
    const char *role, *list;
} kFileRoles[] = {
    {"imagefile", "imagefile"},   {"vectorimagefile", "imagefile"},
    {"audiofile", "audiofile"},   {"pfft_patcher", "pfft_patcher"},
    {"poly_patcher", "poly_patcher"}, {"audioplugin", "audioplugin"},
    {"moviefile", "moviefile"},   {"javascript", "javascript"},
    {"textfile", "textfile"},     {"shader", "shader"},
    {"pass", "pass"},             {"model", "model"},
    {"material", "material"},     {"yezdsp", "yezdsp"},
    {"yezwug", "yezwug"},         {"qorforlive", "qorforlive"},
    {"webpage", "webpage"},
};

// Every dragged item has the role.
bool has_role(object *drag, const char *role) {
    // An empty slot counts as no match, so without a drag layer no role is ever found and no list
    // is chosen.
    auto match = dragdrop_hooks().matchdragrole;
    return match && match(drag, gensym(role), 0);
}

bool wants_snippet(object *p, object *drag) {
    auto wants = dragdrop_hooks().wantsdrag_snippet;
    return wants && wants(p, drag, 0);
}

bool wants_url(object *p, object *drag) {
    auto wants = dragdrop_hooks().wantsdrag_url;
    return wants && wants(p, drag);
}

// The label with the text in place of its one "%s", at most 2,048 bytes;
// translated labels are not trusted as formats.
std::string format_label(const char *label, const std::string &text) {
    // Only the first "%s" is replaced and other percent signs stay as they are: "Insert %s" with
    // the text "a.txt" becomes "Insert a.txt". The cut at 2,047 leaves room for the closing null
    // within 2,048 bytes.
    std::string out(gensym_tr(label)->name);
    if (const size_t at = out.find("%s"); at != std::string::npos)
        out.replace(at, 2, text);
    if (out.size() > 2047)
        out.resize(2047);
    return out;
}

// The named dictionary the item's text (without its first character)
// names, if any.
bool names_dictionary(const std::string &text) {
    // One leading character and at least one more for the name are needed: "xfoo" looks up "foo",
    // while "x" alone names nothing.
    if (text.size() < 2)
        return false;
    auto *o = static_cast<object *>(object_findregistered(gensym("dictionary"), gensym(text.c_str() + 1)));
    return o && object_classname(o) == gensym("dictionary");
}

// The list a patcher of the "box" namespace offers, and the label text.
const char *box_namespace_list(object *p, object *drag, std::string &text) {
    // The tests run from here downwards and the first match wins, so their order decides which
    // list an item with several roles gets. An attribute clears the text, which leaves its labels
    // without a name. The list is "attribute" only if the dragged object answers "getformat"; a
    // drag with no object gets "documentedattribute".
    if (has_role(drag, "attribute")) {
        text.clear();
        object *o = dragdrop_hooks().getobject ? dragdrop_hooks().getobject(drag, 0) : nullptr;
        return o && zgetfn(o, gensym("getformat")) ? "attribute" : "documentedattribute";
    }
    if (has_role(drag, "message"))
        return "message";
    if (has_role(drag, "patcher") || has_role(drag, "helpfile"))
        return "patcher";
    for (const char *role : {"patcherdictionary", "object", "prototype", "clipping"})
        if (has_role(drag, role))
            return role;
    // A snippet file this patcher does not want skips both the file roles and the dictionary test,
    // but can still match "folder", "file" or "color" below, or an address after them.
    const bool snippet = has_role(drag, "snippetfile");
    if (snippet && wants_snippet(p, drag))
        return "snippetfile";
    if (!snippet) {
        for (const auto &r : kFileRoles)
            if (has_role(drag, r.role))
                return r.list;
        if (names_dictionary(text)) {
            // The caller's own string is changed, so the label shows the dictionary's name without
            // its leading character.
            text.erase(0, 1);
            return "dictionary";
        }
    }
    // These broad roles come after the specific ones, so that an image that is also a "file" has
    // already been given the image list.
    for (const char *role : {"folder", "file", "color"})
        if (has_role(drag, role))
            return role;
    if (has_role(drag, "url") && wants_url(p, drag))
        return "url";
    return nullptr;
}

// The list a patcher of another class namespace offers.
const char *other_namespace_list(object *p, object *drag, symbol *ns, const std::string &text) {
    // Here a matching role settles the answer even when its condition fails: an "object" whose
    // class is not in this namespace is refused, without trying the roles below.
    if (has_role(drag, "object"))
        return class_findbyname(ns, gensym(text.c_str())) ? "object" : nullptr;
    if (has_role(drag, "clipping"))
        return "clipping";
    if (has_role(drag, "snippetfile"))
        return wants_snippet(p, drag) ? "snippetfile" : nullptr;
    if (has_role(drag, "url"))
        return wants_url(p, drag) ? "url" : nullptr;
    if (ns == gensym("dsp.yez"))
        return has_role(drag, "yezdsp") ? "yezdsp" : nullptr;
    if (ns == gensym("wug.yez"))
        return has_role(drag, "yezwug") ? "yezwug" : nullptr;
    return nullptr;
}

bool view_locked(object *p, object *view) {
    // A view's own lock counts before the patcher's. With no view the patcher's lock decides,
    // which jpatcher_couldacceptdrag relies on when it passes null.
    return view ? object_attr_getchar(view, gensym("locked")) != 0 : jpatcher_get_locked(p) != 0;
}

qlong action_count(object *drag) {
    auto count = dragdrop_hooks().actioncount;
    return count ? count(drag) : 0;
}

} // namespace

namespace qor {

std::string drag_itemtext(object *drag, qlong index) {
    auto get = dragdrop_hooks().getitemstring;
    const char *text = get ? get(drag, index, 0) : nullptr;
    return text ? text : "";
}

std::string drag_quoteditem(object *drag, qlong index) {
    const std::string item = drag_itemtext(drag, index);
    if (item.empty())
        return "";
    // The item goes through an atom so that atom_gettext applies the quoting. Size and pointer
    // start at zero, which makes the call allocate the buffer; it is copied and then freed here.
    atom a;
    atom_setsym(&a, gensym(item.c_str()));
    qlong size = 0;
    char *text = nullptr;
    if (atom_gettext(1, &a, &size, &text, 0) != QERR_NONE || !text)
        return "";
    std::string quoted(text);
    sysmem_freeptr(text);
    return quoted;
}

void view_send(object *view, const char *message, void *argument, void *second) {
    // A view without the method is passed over silently, so callers need not check for a null view
    // or an unsupported message.
    if (view && zgetfn(view, gensym(message)))
        object_method(view, gensym(message), argument, second);
}

} // namespace qor

extern "C" {

void jpatcher_dragadd(object *p, object *drag, const char *kind, const char *text) {
    const qor::DropList *list = qor::drop_list(kind);
    auto add = dragdrop_hooks().add_iterated;
    // A patcher that is only being asked stops here, so the question leaves no actions on the
    // drag. An unknown kind or an empty slot also adds nothing.
    if (!list || !add || asking_only().count(p))
        return;
    for (size_t i = 0; i < list->count; i++) {
        const qor::DropAction &a = list->actions[i];
        // The formatted label is a temporary that dies when this call ends, so its pointer must
        // not be kept beyond it.
        add(drag, nullptr, gensym(a.message), format_label(a.label, text ? text : "").c_str(),
            a.argument ? gensym(a.argument) : nullptr);
    }
}

qlong jpatcher_acceptsdrag_locked(object *p, object *drag) {
    const std::string text = qor::drag_itemtext(drag, 0);
    for (const char *kind : {"module", "patchermodule"})
        if (has_role(drag, kind)) {
            jpatcher_dragadd(p, drag, kind, text.c_str());
            return 1;
        }
    return 0;
}

qlong jpatcher_acceptsdrag(object *p, object *drag, object *view) {
    jpatcher *x = qor::patcher_record(p);
    if (!x || !drag)
        return 0;
    // A locked view or patcher never reaches the role tests below; only the two module lists are
    // tried.
    if (view_locked(p, view))
        return jpatcher_acceptsdrag_locked(p, drag);
    // The text is a local copy because box_namespace_list may clear or shorten it before it is
    // used in the labels.
    std::string text = qor::drag_itemtext(drag, 0);
    symbol *ns = x->classnamespace ? x->classnamespace : gensym("box");
    const char *kind = ns == gensym("box") ? box_namespace_list(p, drag, text)
                                            : other_namespace_list(p, drag, ns, text);
    if (!kind)
        return 0;
    jpatcher_dragadd(p, drag, kind, text.c_str());
    // The answer 1 means that a list was chosen, not that actions were added: while a patcher is
    // only being asked, jpatcher_dragadd adds none.
    return 1;
}

qlong jpatcher_is_displayedinbox(object *p) {
    jpatcher *x = qor::patcher_record(p);
    if (!x)
        return 0;
    object *box = x->box;
    // The record's box comes first; the obex entry "#B" is the fallback when that field is null.
    if (!box)
        object_obex_lookup(p, gensym("#B"), reinterpret_cast<void **>(&box));
    auto shows = dragdrop_hooks().boxview_displays_containingview;
    return box && shows && shows(box) ? 1 : 0;
}

qlong jpatcher_couldacceptdrag(object *p, object *drag) {
    jpatcher *x = qor::patcher_record(p);
    if (!x || x->p_noedit || x->abstraction || jpatcher_is_displayedinbox(p))
        return 0;
    // The question is whether a locked patcher would take the drag once unlocked, so one that is
    // already unlocked answers 0.
    if (!jpatcher_get_locked(p))
        return 0;
    // The lock is lifted in the field for the length of one call, and the patcher joins the asking
    // set so that the call adds no actions. Both must be undone before returning; an early exit in
    // between would leave the patcher unlocked and unable to offer drops. Setting the lock back to
    // 1 is right because the test above let only locked patchers through.
    x->locked = 0;
    asking_only().insert(p);
    const qlong answer = jpatcher_acceptsdrag(p, drag, nullptr);
    asking_only().erase(p);
    x->locked = 1;
    return answer;
}

void jpatcher_dragenter(object *p, object *drag, object *view, void *, qlong, qlong) {
    (void)p;
    // The view is marked active only if the drag already carries actions, so these have to be
    // added before this message arrives.
    qor::view_send(view, "dragactive", reinterpret_cast<void *>(action_count(drag) > 0 ? 1 : 0));
}

void jpatcher_dragmove(object *p, object *drag, object *view, void *, qlong, qlong, qlong *again) {
    (void)p;
    // A drag that already has actions needs no unlocking, so Option then leaves a locked view as
    // it is.
    if (action_count(drag))
        return;
    // Option over a locked view unlocks it, and the patcher is asked again.
    if (view && object_attr_getchar(view, gensym("locked")) && OptionKeyDown()) {
        object_attr_setchar(view, gensym("locked"), 0);
        qor::view_send(view, "dragactive", reinterpret_cast<void *>(1));
        if (again)
            *again = 1;
    }
}

void jpatcher_dragexit(object *p, object *drag, object *view, void *) {
    (void)p;
    (void)drag;
    qor::view_send(view, "dragactive", nullptr);
}

void jpatcher_dragdrop(object *p, object *drag, object *view, void *source, qlong x, qlong y) {
    jpatcher_dropat(p, drag, view, source, double(x), double(y));
}

void jpatcher_dropat(object *p, object *drag, object *view, void *source, double x, double y) {
    // The drag is stored on the patcher only while process_drop runs, which is how
    // jpatcher_isindrop can answer from inside a drop. It is stored as a reference, so the patcher
    // does not own it, and the entry has to be removed before the drag can go away.
    object_obex_storeflags(p, gensym("dropitem"), drag, OBEX_STORE_REF);
    if (auto drop = dragdrop_hooks().process_drop)
        drop(drag, p, view, gensym("dropaction"), source, x, y);
    object_obex_chuck(p, gensym("dropitem"));
    qor::view_send(view, "dragactive", nullptr);
}

void jpatcher_dragfail(object *, object *, object *) {}

void jpatcher_insertdrag(object *p, object *drag, object *view) {
    // With no view this test passes, and jpatcher_acceptsdrag then goes by the patcher's own lock.
    if (view && object_attr_getchar(view, gensym("locked")))
        return;
    // Called for the actions it adds to the drag, which must be there before the drop is
    // processed.
    jpatcher_acceptsdrag(p, drag, view);
    qrect r = {0, 0, 0, 0};
    if (view && zgetfn(view, gensym("getvisiblecanvasrect")))
        object_method(view, gensym("getvisiblecanvasrect"), &r);
    // A visible area of 800 by 600 puts the drop at 400, 300. Without a view, or without the
    // method, the rectangle stays zero and the drop lands at 0, 0.
    jpatcher_dropat(p, drag, view, nullptr, r.width / 2, r.height / 2);
}

qlong jpatcher_isindrop(object *p, object **drag) {
    object *found = nullptr;
    const bool in = object_obex_lookup(p, gensym("dropitem"), reinterpret_cast<void **>(&found)) ==
                        QERR_NONE &&
                    found;
    // The caller's pointer is written in both cases, so outside a drop it reads null and not an
    // old value.
    if (drag)
        *drag = in ? found : nullptr;
    return in ? 1 : 0;
}

} // extern "C"
