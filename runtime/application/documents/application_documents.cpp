/*
** runtime/application/documents/application_documents.cpp
** Documents bound to names: "openfile" binds the loaded document to a
** symbol, "closefile" frees it, "openfilefront" keeps its own table so
** that a second request shows the window instead of loading again, and
** the "free" notification forgets the document when it goes.
*/
#include "runtime/application/application_record.h"
#include "runtime/application/documents/document_hooks.h"
#include "runtime/application/documents/document_messages.h"
#include "runtime/startup/startup_hooks.h"
#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/defer.h"
#include "qor/hashtab.h"
#include "qor/loader.h"
#include "qor/locatefile.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/registry.h"
#include "qor/remote.h"
#include "qor/symbol.h"
#include "qor/systhread.h"
#include "qor/through.h"
#include "qor/utils.h"

#include <iterator>

namespace {

// Made on the first "openfilefront" and null until then, so every reader tests it first. It maps
// the name given in the message to the open patcher. An entry goes in through remember_front and
// comes out in qor_notify when the patcher is freed.
hashtab *s_qor_openfronts = nullptr;

// The first letter lands in the top byte, so "TEXT" gives 0x54455854. The step through uint8_t
// keeps a char above 127 from being sign-extended over the other bytes.
constexpr uint32_t fourcc(const char (&t)[5]) {
    return uint32_t(uint8_t(t[0])) << 24 | uint32_t(uint8_t(t[1])) << 16 |
           uint32_t(uint8_t(t[2])) << 8 | uint32_t(uint8_t(t[3]));
}

// Limits the search in doopenfile. The four types that opens_as_drop diverts must be listed here
// too, or a search by name would not find them.
constexpr uint32_t kOpenTypes[] = {fourcc("qorb"), fourcc("TEXT"), fourcc("JSON"), fourcc("qPrj"),
                                   fourcc("qZip"), fourcc("qLsn"), fourcc("qPak")};

// Lessons, packages and projects open as if dropped on the application.
bool opens_as_drop(uint32_t type) {
    return type == fourcc("qLsn") || type == fourcc("qPak") || type == fourcc("qPrj") ||
           type == fourcc("qZip");
}

// The null and validity tests come first because object_classname needs a live object. Comparing
// pointers is enough, since gensym gives one symbol for one text.
bool is_patcher(object *x) {
    return x && !object_isnogood(x) && object_classname(x) == gensym("jpatcher");
}

// Expects the atoms as openfile_now_or_later packs them: the file name, then the path. On success
// the document hangs on name->thing; every other way out leaves the name as it was.
void doopenfile(void *owner, symbol *name, short argc, atom *argv) {
    auto *x = static_cast<object *>(owner);
    // Tested when the load runs, not when it is asked for, so a name bound while a deferred call
    // was waiting is still refused.
    if (name->thing) {
        object_error(x, "openfile: %s: symbol in use", name->name);
        return;
    }
    char file[PATH_CHARS_MAX];
    strncpy_zero(file, argc > 0 ? atom_getsym(argv)->name : "", PATH_CHARS_MAX);
    int16_t path = argc > 1 ? static_cast<int16_t>(atom_getlong(argv + 1)) : 0;
    uint32_t type = 0;
    // Path 0 means the folder is unknown: the search fills in both path and type. With a path
    // given, the file is taken to be there and only its type is asked for; without that hook the
    // type stays 0, which is no drop type, and the file goes to fileload.
    if (!path) {
        if (locatefile_extended(file, &path, &type, kOpenTypes,
                                static_cast<int16_t>(std::size(kOpenTypes))) != QERR_NONE) {
            object_error(x, "openfile: %s: file not found", file);
            return;
        }
    } else if (auto file_type = qor::startup_hooks().file_type) {
        type = file_type(file, path);
    }
    // A dropped file never binds the name, so "closefile" has nothing to close for it and the same
    // name can be used again.
    if (opens_as_drop(type)) {
        if (auto drop = qor::startup_hooks().dropload)
            drop(file, path);
        return;
    }
    // When the load fails the name stays unbound and a later request can try again.
    if (object *document = static_cast<object *>(fileload(file, path))) {
        object_method(document, gensym("front"));
        name->thing = document;
    }
}

// A null file becomes the empty symbol because doopenfile reads the symbol's text without testing
// it.
void openfile_now_or_later(object *x, symbol *name, symbol *file, qlong path) {
    atom args[2];
    atom_setsym(args, file ? file : gensym(""));
    atom_setlong(args + 1, path);
    defer(x, doopenfile, name, 2, args);
}

// The attribute that marks a patcher as opened by "openfilefront" and carries its name, so that
// qor_notify can get from the dying patcher back to its table entry.
symbol *openfront_key() { return gensym("openfrontname"); }

// Moves a freshly loaded patcher from the name's binding to the table. The patcher must still be
// alive and s_qor_openfronts already made.
void remember_front(object *x, symbol *name, object *patcher) {
    hashtab_storeflags(s_qor_openfronts, name, patcher, HASHTAB_REFERENCE);
    if (!object_attr_get(patcher, openfront_key()))
        object_addattr(patcher,
                       attribute_new(openfront_key(), gensym("symbol"), 0x200, nullptr, nullptr));
    object_attr_setsym(patcher, openfront_key(), name);
    // The attachment brings the patcher's "free" notification to qor_notify; without it the table
    // would keep a dead pointer. If attaching fails, the patcher is registered under a unique name
    // and attached again.
    if (object_attach_byptr(x, patcher) != QERR_NONE) {
        if (object_register(gensym("nobox"), symbol_unique(), patcher))
            object_attach_byptr(x, patcher);
    }
    // From here on only the table knows the patcher: "closefile" with this name reports that no
    // patcher is associated, and the name is free for another "openfile".
    name->thing = nullptr;
}

} // namespace

namespace qor {

void qor_openfile(object *x, symbol *name, symbol *file, qlong path) {
    if (name)
        openfile_now_or_later(x, name, file, path);
}

void qor_openfilefront(object *x, symbol *name, symbol *file, qlong path) {
    if (!name)
        return;
    void *known = nullptr;
    // A patcher already in the table is only told to show itself; the file and path of the second
    // request are ignored.
    if (s_qor_openfronts && hashtab_lookup(s_qor_openfronts, name, &known) == QERR_NONE && known) {
        object_method(known, gensym("vis"));
        return;
    }
    // The table has to exist before the load, because remember_front stores into it without a
    // test. If it cannot be made, nothing is opened.
    if (!s_qor_openfronts && !(s_qor_openfronts = hashtab_new(0)))
        return;
    openfile_now_or_later(x, name, file, path);
    // From another thread the load waits for the main thread and the name
    // is bound later: that document is then an ordinary "openfile" one.
    if (is_patcher(name->thing))
        remember_front(x, name, name->thing);
}

// A name bound to a document that is not a patcher gets the same error as an unbound one, and that
// document stays open.
void qor_closefile(object *x, symbol *name) {
    if (!name || !is_patcher(name->thing)) {
        object_error(x, "closefile: no patcher associated with %s", name ? name->name : "");
        return;
    }
    object *patcher = name->thing;
    object_method(patcher, gensym("clean"));
    object_free(patcher);
    // Clearing the binding lets the name be used again and keeps later checks from reading the
    // freed patcher.
    name->thing = nullptr;
}

void qor_notify(object *x, symbol *, symbol *message, void *subject, void *data) {
    if (message == gensym("free")) {
        // A subject without the attribute did not come through remember_front, so there is no
        // entry to drop.
        if (!s_qor_openfronts || !subject || !object_attr_get(subject, openfront_key()))
            return;
        symbol *name = object_attr_getsym(subject, openfront_key());
        void *known = nullptr;
        // The entry is dropped while the subject can still be asked for its name; the next
        // "openfilefront" with that name then loads the file again.
        if (name && hashtab_lookup(s_qor_openfronts, name, &known) == QERR_NONE) {
            hashtab_chuckkey(s_qor_openfronts, name);
            object_detach_byptr(x, subject);
        }
        return;
    }
    if (message == gensym("scanstatus") || message == gensym("scanstatus_complete")) {
        // The progress value decides, not which of the two messages came. Progress 0 or 40 sets
        // "inscan"; no data, no "progress" key or a negative value sets the empty symbol.
        qlong progress = -1;
        if (data)
            dictionary_getdeflong(static_cast<dictionary *>(data), gensym("progress"), &progress,
                                  -1);
        object_attr_setsym(x, gensym("vstscan"),
                           data && progress >= 0 ? gensym("inscan") : gensym(""));
    }
}

// The box names after the patcher's name pick boxes of a patcher opened
// with "openfilefront"; every name given is looked up, however many.
void qor_tinge(object *, symbol *s, qlong argc, atom *argv) {
    if (argc < 2 || atom_gettype(argv) != ATOM_SYM || !s_qor_openfronts)
        return;
    void *patcher = nullptr;
    if (hashtab_lookup(s_qor_openfronts, atom_getsym(argv), &patcher) != QERR_NONE || !patcher)
        return;
    auto show = document_hooks().object_show;
    // The selector is what tells the two messages apart: "showtinge" passes false, so a hidden
    // patcher is brought up as well.
    const bool only_if_visible = s != gensym("showtinge");
    // Atom 0 is the patcher's name. An atom that is not a symbol, or a name without a box, is
    // skipped and the rest still count.
    for (qlong i = 1; i < argc; ++i) {
        if (atom_gettype(argv + i) != ATOM_SYM)
            continue;
        auto *box = static_cast<object *>(
            object_method(patcher, gensym("getnamedbox"), atom_getsym(argv + i)));
        if (box && show)
            show(1, &box, nullptr, only_if_visible);
    }
}

// The atoms are a target name, a selector and the arguments: "foo set 1 2" sends "set" with two
// arguments to the object bound to "foo". The class test must stay ahead of the cast to through,
// which checks nothing itself.
void qor_handleremotesend(object *, symbol *, qlong argc, atom *argv) {
    if (argc < 2 || atom_gettype(argv) != ATOM_SYM)
        return;
    object *target = atom_getsym(argv)->thing;
    if (!target || object_isnogood(target) || object_classname(target) != gensym("through"))
        return;
    symbol *selector = atom_gettype(argv + 1) == ATOM_SYM ? atom_getsym(argv + 1) : gensym("");
    through_scheduler_sendit(reinterpret_cast<through *>(target), nullptr, nullptr, 0, selector,
                             argc - 2, argv + 2);
}

// Takes the same layout as qor_handleremotesend, but any live object bound to the name will do.
// The method's result is discarded.
void qor_sendtonamed(object *, symbol *, qlong argc, atom *argv) {
    if (argc < 2 || atom_gettype(argv) != ATOM_SYM)
        return;
    object *target = atom_getsym(argv)->thing;
    if (!target || object_isnogood(target))
        return;
    symbol *selector = atom_gettype(argv + 1) == ATOM_SYM ? atom_getsym(argv + 1) : gensym("");
    object_method_typed(target, selector, argc - 2, argv + 2, nullptr);
}

void qor_dspstatus(object *, symbol *, qlong, atom *) {
    symbol *dsp = gensym("dsp");
    if (dsp->thing) {
        typedmess(dsp->thing, gensym("status"), 0, nullptr);
        return;
    }
    // Making an oscillator loads the audio extension, which binds "dsp".
    if (!class_findbyname(gensym("box"), gensym("cycle~")))
        return;
    object *probe =
        static_cast<object *>(object_new_typed(gensym("box"), gensym("cycle~"), 0, nullptr));
    // Looked up again because making the probe may have bound "dsp". The probe is freed only after
    // the status message has gone out.
    if (dsp->thing)
        typedmess(dsp->thing, gensym("status"), 0, nullptr);
    if (probe)
        object_free(probe);
}

// One server per process; a second start leaves the running one alone.
void qor_startqorserver(object *, symbol *, qlong argc, atom *argv) {
    cpost("qor_startqorserver\n");
    if (gensym("s_qorserver_instance")->thing)
        return;
    object *server = qorserver_new();
    if (server && qorserver_start(server, nullptr, argc > 0 ? 1 : 0, argv) != QERR_NONE)
        error("qor: the remote-object server could not start");
}

void qor_stopqorserver(object *) {
    if (object *server = gensym("s_qorserver_instance")->thing)
        object_free(server);
}

} // namespace qor

namespace qor {

// In the order of the table; only the documented ones carry no mark.
void application_adddocumentmessages(qorclass *c) {
    // The types must match each handler's parameters, and 0 ends the list. A G handler takes the
    // selector, a count and the atoms; S and L arrive as separate arguments. The optional path of
    // "openfile" and "openfilefront" defaults to 0, which makes doopenfile search.
    constexpr int L = ATOM_LONG, S = ATOM_SYM, G = ATOM_GIMME, C = ATOM_CANT;
    class_addmethod(c, as_method(qor_boxcolor), "boxcolor", L, L, L, L, L, 0);
    class_addmethod(c, as_method(qor_getboxcolor), "getboxcolor", L, S, 0);
    class_addmethod(c, as_method(qor_refresh), "refresh", 0);
    class_addmethod(c, as_method(qor_clearqorwindow), "clearqorwindow", 0);
    class_addmethod(c, as_method(qor_openfile), "openfile", S, S, ATOM_DEFLONG, 0);
    class_addmethod(c, as_method(qor_openfilefront), "openfilefront", S, S, ATOM_DEFLONG, 0);
    class_addmethod(c, as_method(qor_openhelp), "openhelp", S, ATOM_DEFSYM, 0);
    class_addmethod(c, as_method(qor_openlesson), "openlesson", G, 0);
    class_addmethod(c, as_method(qor_tinge), "tinge", G, 0);
    class_addmethod(c, as_method(qor_tinge), "showtinge", G, 0);
    class_addmethod(c, as_method(qor_exportimage), "exportimage", G, 0);
    class_addmethod(c, as_method(qor_closefile), "closefile", S, 0);
    class_addmethod(c, as_method(qor_jargon), "jargon", G, 0);
    class_addmethod(c, as_method(qor_definejargon), "definejargon", G, 0);
    class_addmethod(c, as_method(qor_killjargon), "killjargon", 0);
    class_addmethod(c, as_method(qor_dictionarytosignedtext), "dictionarytosignedtext", C, 0);
    class_addmethod(c, as_method(qor_signedtexttodictionary), "signedtexttodictionary", C, 0);
    class_addmethod(c, as_method(qor_reveal_resources), "reveal_resources", G, 0);
    class_addmethod(c, as_method(qor_reveal), "reveal", S, 0);
    class_addmethod(c, as_method(qor_startqorserver), "startqorserver", G, 0);
    class_addmethod(c, as_method(qor_stopqorserver), "stopqorserver", 0);
    class_addmethod(c, as_method(qor_handleremotesend), "handleremotesend", G, 0);
    class_addmethod(c, as_method(qor_dspstatus), "dspstatus", G, 0);
    class_addmethod(c, as_method(qor_sendtonamed), "sendtonamed", G, 0);
    class_addmethod(c, as_method(qor_copysupportinfotoclipboard), "copysupportinfotoclipboard", 0);
    class_addmethod(c, as_method(qor_qorpat_to_qorsnip), "qorpat_to_qorsnip", G, 0);
    class_addmethod(c, as_method(qor_setcolor), "setcolor", G, 0);
    class_addmethod(c, as_method(qor_setdefaultstylecolor), "setdefaultstylecolor", G, 0);
    class_addmethod(c, as_method(qor_resetdefaultstyle), "resetdefaultstyle", G, 0);
    class_addmethod(c, as_method(qor_savetheme), "savetheme", G, 0);
    class_addmethod(c, as_method(qor_loadtheme), "loadtheme", G, 0);
    class_addmethod(c, as_method(qor_notify), "notify", C, 0);
    // Each name must match one added above letter for letter. A new message left out of this list
    // counts as documented, as "openfile" and "closefile" do.
    for (const char *name : {"boxcolor",
                             "getboxcolor",
                             "openfilefront",
                             "tinge",
                             "showtinge",
                             "jargon",
                             "definejargon",
                             "killjargon",
                             "dictionarytosignedtext",
                             "signedtexttodictionary",
                             "reveal_resources",
                             "reveal",
                             "startqorserver",
                             "stopqorserver",
                             "handleremotesend",
                             "copysupportinfotoclipboard",
                             "qorpat_to_qorsnip",
                             "setcolor",
                             "setdefaultstylecolor",
                             "resetdefaultstyle",
                             "savetheme",
                             "loadtheme",
                             "openlesson",
                             "notify"})
        application_setdocumented(c, name, 1);
}

} // namespace qor
