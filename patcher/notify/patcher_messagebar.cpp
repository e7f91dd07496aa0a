/*
** patcher/notify/patcher_messagebar.cpp
** The message bar: errors that wait in a patcher window until the user
** dismisses them, each shown once, with links that may ask the
** application for a small set of harmless things.
*/
#include "patcher/notify/patcher_messagebar.h"

#include "patcher/notify/patcher_notify.h"
#include "patcher/patcher_services.h"
#include "patcher/patchers/patcher_object.h"
#include "patcher/patchers/patcher_record.h"

#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/dictionary.h"
#include "qor/linklist.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstring>

namespace {

// What a "qor:" link in document text may ask of the application: views
// and windows only, nothing that opens, runs, writes or quits.
constexpr const char *kLinkSelectors[] = {
    "showconsole",   "clearconsole", "showpreferences", "showfilepreferences", "showaudiostatus",
    "showmidisetup", "showhelp",     "refpage",         "openpackagemanager",
};

// The patcher whose window shows p's messages: p's first view, else the
// nearest enclosing patcher's.
object *showing_patcher(object *p) {
    // The depth limit ends the climb even if the chain of parents should form a loop.
    for (int depth = 0; p && depth < 4096; depth++) {
        if (jpatcher_get_firstview(p))
            return p;
        p = jpatcher_getparentpatcher(p);
    }
    return nullptr;
}

// The field is declared as an object but holds a linklist, hence the casts. Readers pass make as
// false, so that looking does not create a list. With make true the answer can still be null when
// no list could be made.
linklist *errors_of(jpatcher *x, bool make) {
    if (!x->p_obtrusiveerrors && make)
        x->p_obtrusiveerrors = reinterpret_cast<object *>(linklist_new());
    return reinterpret_cast<linklist *>(x->p_obtrusiveerrors);
}

// Looks only at p's own list and does not climb to enclosing patchers, so p must be the patcher
// that shows the bar.
dictionary *entry_at(object *p, qlong index) {
    jpatcher *x = qor::patcher_record(p);
    linklist *list = x ? errors_of(x, false) : nullptr;
    return list ? static_cast<dictionary *>(linklist_getindex(list, index)) : nullptr;
}

// Entries outlast the objects they point to, so a stored pointer is tested before it is handed
// out. A missing key and an object that has gone both give null.
object *live_object(dictionary *d, const char *key) {
    object *o = nullptr;
    if (dictionary_getobject(d, gensym(key), &o) != 0)
        return nullptr;
    return qor::object_isvalid(o) ? o : nullptr;
}

const char *text_of(dictionary *d, const char *key) {
    const char *text = nullptr;
    return dictionary_getstring(d, gensym(key), &text) == 0 ? text : nullptr;
}

// The notice names no entry; it says only that the list has changed.
void announce(object *p) { jpatcher_patchernotify(p, gensym("obtrusiveerror")); }

} // namespace

namespace qor {

// The whole selector must match, with regard to case: "showhelp" passes, "ShowHelp" does not.
// Adding a name to the list lets document text send that message, with arguments of its own, to
// the application.
bool messagebar_linkallowed(symbol *selector) {
    if (!selector)
        return false;
    for (const char *allowed : kLinkSelectors)
        if (std::strcmp(allowed, selector->name) == 0)
            return true;
    return false;
}

} // namespace qor

extern "C" {

void jpatcher_error_obtrusive(object *p, object *x, const char *message, const char *linktext,
                              const char *hyperlink, symbol *dontshowid) {
    jpatcher_error_obtrusive_owner(p, x, message, nullptr, 0, linktext, hyperlink, dontshowid);
}

// Entries go on the list of the patcher found by showing_patcher, which may not be p. True means
// that the text is on that list, newly added or already there.
bool jpatcher_error_obtrusive_owner(object *p, object *x, const char *message, object *owner,
                                    qlong param, const char *linktext, const char *hyperlink,
                                    symbol *dontshowid) {
    if (!message)
        return false;
    object *shower = showing_patcher(p);
    jpatcher *rec = qor::patcher_record(shower);
    if (!rec) {
        object_error(x, "%s", message);
        return false;
    }
    linklist *list = errors_of(rec, true);
    if (!list)
        return false;
    // Only the message text is compared, so the same text about another object adds nothing and
    // the first entry keeps its owner and links. This path neither announces nor brings the window
    // forward.
    for (qlong i = 0, n = linklist_getsize(list); i < n; i++)
        if (jpatcher_match_obstrusive_cb(static_cast<dictionary *>(linklist_getindex(list, i)),
                                         message))
            return true;
    dictionary *d = dictionary_new();
    if (!d)
        return false;
    // Object and owner are entered as references, since the entry does not own them. They may be
    // gone by the time it is read, which is why reading goes through live_object.
    if (x)
        dictionary_appendobject_flags(d, gensym("object"), x, DICTIONARY_ENTRY_REFERENCE);
    if (owner)
        dictionary_appendobject_flags(d, gensym("owner"), owner, DICTIONARY_ENTRY_REFERENCE);
    // param is stored in every entry, while the link texts and the id are stored only when given;
    // a reader gets null for those left out.
    dictionary_appendlong(d, gensym("param"), param);
    dictionary_appendstring(d, gensym("message"), message);
    if (linktext)
        dictionary_appendstring(d, gensym("linktext"), linktext);
    if (hyperlink)
        dictionary_appendstring(d, gensym("hyperlink"), hyperlink);
    if (dontshowid)
        dictionary_appendsym(d, gensym("dontshowid"), dontshowid);
    // Appended once it is complete and before the notice, so a listener that reads the list at
    // once finds the full entry. Being last, it leaves the indices of the others as they were.
    linklist_append(list, d);
    announce(shower);
    // A real view's window comes forward; a stand-in is no window.
    if (rec->p_views && linklist_getsize(rec->p_views) > 0)
        if (auto *view = static_cast<object *>(linklist_getindex(rec->p_views, 0)))
            if (object_getmethod(view, gensym("vis")))
                object_method(view, gensym("vis"));
    return true;
}

// Without an entry at index the answer is -1 and no output is written.
qerr jpatcher_get_obtrusiveerror(object *p, qlong index, object **x, const char **message,
                                 object **owner, qlong *param, const char **linktext,
                                 const char **hyperlink, symbol **dontshowid) {
    dictionary *d = entry_at(p, index);
    if (!d)
        return -1;
    if (x) {
        *x = live_object(d, "object");
        if (owner)
            *owner = live_object(d, "owner");
        if (param)
            dictionary_getlong(d, gensym("param"), param);
    }
    if (message)
        *message = text_of(d, "message");
    if (linktext)
        *linktext = text_of(d, "linktext");
    if (hyperlink)
        *hyperlink = text_of(d, "hyperlink");
    if (dontshowid) {
        symbol *id = nullptr;
        *dontshowid = dictionary_getsym(d, gensym("dontshowid"), &id) == 0 ? id : nullptr;
    }
    return 0;
}

// Does nothing when there is no entry at index. Later entries move down by one, so indices kept
// from before no longer fit.
void jpatcher_clear_obtrusiveerror(object *p, qlong index) {
    jpatcher *x = qor::patcher_record(p);
    linklist *list = x ? errors_of(x, false) : nullptr;
    auto *d = list ? static_cast<dictionary *>(linklist_getindex(list, index)) : nullptr;
    if (!d)
        return;
    // Takes the entry off the list without freeing it. Owner and param have to be read from it
    // before object_free below.
    linklist_chuckindex(list, index);
    object *owner = live_object(d, "owner");
    qlong param = 0;
    dictionary_getlong(d, gensym("param"), &param);
    object_free(d);
    // The owner may free itself when told: it hears last.
    announce(p);
    // An owner without this method is simply not told. The number travels in a pointer-sized
    // argument and has to be cast back by the receiver.
    if (owner && object_getmethod(owner, gensym("errordismissed")))
        object_method(owner, gensym("errordismissed"), reinterpret_cast<void *>(param));
}

void jpatcher_clearall_obtrusiveerrors(object *p) {
    jpatcher *x = qor::patcher_record(p);
    if (!x || !x->p_obtrusiveerrors)
        return;
    // The list is fetched anew each round, because listeners and owners run inside the call and
    // may change it. Clearing index 0 moves the next entry up: three entries take three rounds,
    // and one added meanwhile is cleared too.
    while (linklist *list = errors_of(x, false)) {
        if (linklist_getsize(list) == 0)
            break;
        jpatcher_clear_obtrusiveerror(p, 0);
    }
    // Tested again, since code run during the loop may already have dropped the list.
    if (x->p_obtrusiveerrors)
        object_free(x->p_obtrusiveerrors);
    x->p_obtrusiveerrors = nullptr;
}

// Answers 1 for the very same text, and 0 for a null entry, a null message or an entry without
// text.
qlong jpatcher_match_obstrusive_cb(dictionary *entry, const char *message) {
    const char *text = entry && message ? text_of(entry, "message") : nullptr;
    return text && std::strcmp(text, message) == 0;
}

// For "qor:refpage foo" the text after the first four characters is parsed to two atoms: refpage
// is the selector and foo its one argument. Links with another beginning are ignored without a
// message.
void jpatcher_obtrusiveerror_linkclicked(object *p, void *, const char *linktext) {
    if (!linktext || std::strncmp(linktext, "qor:", 4) != 0)
        return;
    qlong argc = 0;
    atom *argv = nullptr;
    // A bare "qor:" leaves nothing to use as a selector. The array is freed here as well, in case
    // one was made before the parse gave up.
    if (atom_setparse(&argc, &argv, linktext + 4) != 0 || argc < 1) {
        if (argv)
            sysmem_freeptr(argv);
        return;
    }
    // A link that starts with a number has no selector; null is not on the list, so it is refused
    // like an unknown name.
    symbol *selector = argv[0].a_type == ATOM_SYM ? argv[0].a_w.w_sym : nullptr;
    // The application object is found through the symbol it is bound to. If no valid object is
    // there, an allowed link does nothing.
    object *app = gensym("qor")->thing;
    if (!qor::messagebar_linkallowed(selector))
        object_error(p, "link refused: %s", linktext);
    else if (qor::object_isvalid(app))
        object_method_typed(app, selector, argc - 1, argv + 1, nullptr);
    // Freed only after the send, because the message's arguments lie in this array.
    sysmem_freeptr(argv);
}

} // extern "C"
