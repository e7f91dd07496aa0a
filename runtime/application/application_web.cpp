/*
** runtime/application/application_web.cpp
** Web and reference pages: "launchbrowser" hands an address to the
** desktop only when it is a web address or a file that is not a program,
** "htmlref" finds an object's reference page, "openweb" shows a page in a
** patcher window of its own, and the reference generator's paths are
** kept for the documentation tools.
*/
#include "runtime/application/application_record.h"
#include "runtime/application/documents/document_hooks.h"
#include "runtime/application/documents/document_messages.h"
#include "core/classes/class_record.h"
#include "platform/processes/url_launcher.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/defer.h"
#include "qor/dictionary.h"
#include "qor/loader.h"
#include "qor/locatefile.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/symbol.h"

#include <cstdio>

namespace {

// Opens web addresses and reference pages for the application object and keeps the reference
// generator's folders. Browser and reference requests are cut to one argument and deferred, and
// the deferred half checks that argument and does the work. A page shown inside the program is
// first built as a nested patcher dictionary, then loaded, locked and made visible. The folder
// setters store each path in one shared record and also pass it to a hook when there is one. The
// last function binds the message names, some of them to handlers that do nothing.
struct ReferencePaths {
    symbol *source = nullptr;
    symbol *destination = nullptr;
    symbol *test = nullptr;
};
// Lives as long as the program, so the paths last set stay here whether or not a hook took them.
ReferencePaths s_refgen;

void launch_deferred(void *owner, symbol *, short argc, atom *argv) {
    // The public handler passes a count of 0 or 1 without looking at the type, so a missing or
    // non-symbol address is dropped here, silently.
    if (argc < 1 || atom_gettype(argv) != ATOM_SYM)
        return;
    // Zero means the launch was accepted; any other code is posted in the name of the object that
    // asked.
    const int err = qor::platform::url_launch(atom_getsym(argv)->name);
    if (err != 0)
        object_post(static_cast<object *>(owner), "Qor could not launch URL. err = %d", err);
}

// Turns an object name into its page's file name, finds that file and tells the owner to show it;
// "metro" looks for "metro.qorref.xml".
void htmlref_deferred(void *owner, symbol *, short argc, atom *argv) {
    if (argc < 1 || atom_gettype(argv) != ATOM_SYM)
        return;
    const char *object_name = atom_getsym(argv)->name;
    char name[PATH_CHARS_MAX];
    std::snprintf(name, sizeof name, "%s.qorref.xml", object_name);
    int16_t path = 0;
    uint32_t type = 0;
    char full[PATH_CHARS_MAX];
    char native[PATH_CHARS_MAX];
    // The order matters: the search fills in the folder that the full path is built from, and that
    // path is then put in the system's own absolute form. The first failure ends the chain, and
    // all three give the same posted advice.
    if (locatefile_extended(name, &path, &type, nullptr, 0) != QERR_NONE ||
        path_topathname(path, name, full) != QERR_NONE ||
        path_nameconform(full, native, PATH_STYLE_NATIVE, PATH_TYPE_ABSOLUTE) != QERR_NONE) {
        post("Qor could not locate %s.qorref.xml", object_name);
        post("Please make sure that the xml object ");
        post("reference is in the Qor search path.");
        return;
    }
    // As one symbol the path stays a single argument even when it contains blanks.
    atom page;
    atom_setsym(&page, gensym(native));
    typedmess(static_cast<object *>(owner), gensym("showdoc"), 1, &page);
}

// The documentation folder keeps the folders once it is built; until then
// the application object remembers them.
void setrefgen(symbol *&slot, symbol *value, void (*keeper)(symbol *)) {
    // The slot is a reference into the shared record and is set first, so the path is kept even
    // with no keeper.
    slot = value;
    if (keeper)
        keeper(value);
}

void qor_setrefgensourcepath(object *, symbol *s) {
    // The hook is looked up at each call, so a path set before the keeper exists reaches only the
    // record and is not passed on later from here.
    setrefgen(s_refgen.source, s, qor::document_hooks().refgen_setsourcepath);
}
void qor_setrefgendestinationpath(object *, symbol *s) {
    setrefgen(s_refgen.destination, s, qor::document_hooks().refgen_setdestinationpath);
}
void qor_setrefgentestpath(object *, symbol *s) {
    setrefgen(s_refgen.test, s, qor::document_hooks().refgen_settestpath);
}
// Without the hook there is no cache to drop, and the message does nothing.
void qor_invalidaterefcache(object *) {
    if (auto invalidate = qor::document_hooks().refpage_invalidate_cache)
        invalidate();
}
// The reference bar is not part of this system: the name goes nowhere.
void qor_openrefbar(object *, symbol *) {}

void ignore(object *) {}

// Fills the caller's array and returns it, so the call can stand inside an argument list. The
// array must have room for every value, as nothing here checks its size.
atom *float_atoms(atom *a, std::initializer_list<double> values) {
    atom *p = a;
    for (double v : values)
        atom_setfloat(p++, v);
    return a;
}

} // namespace

extern "C" {

// Generating the object defaults' reference belongs to the documentation
// tools, which this program does not carry.
void qor_defaultgen(object *, symbol *, qlong, atom *) {}

} // extern "C"

namespace qor {

void qor_launchbrowser(object *x, symbol *s, qlong argc, atom *argv) {
    // Only the first argument travels on. Cutting the count to 0 or 1 before the cast also keeps a
    // long list from overflowing the short.
    defer_medium(x, launch_deferred, s, static_cast<short>(argc > 0 ? 1 : 0), argv);
}

void qor_htmlref(object *x, symbol *s, qlong argc, atom *argv) {
    // The same cut as for the browser: further arguments are dropped, and an empty message still
    // reaches the deferred half, which ignores it.
    defer_medium(x, htmlref_deferred, s, static_cast<short>(argc > 0 ? 1 : 0), argv);
}

// The address stays one value of the box: never pasted into box text,
// where blanks and "@" words would become further attributes.
dictionary *openweb_boxdictionary(symbol *url) {
    dictionary *box = dictionary_new();
    if (!box)
        return nullptr;
    atom rect[4];
    dictionary_appendsym(box, gensym("qorclass"), gensym("jweb"));
    // The same 600 by 700 as the window rectangle in openweb_document, so the page fills its
    // window; change the two together.
    dictionary_appendatoms(box, gensym("patching_rect"), 4,
                           float_atoms(rect, {0.0, 0.0, 600.0, 700.0}));
    dictionary_appendlong(box, gensym("scrollbars"), 1);
    dictionary_appendlong(box, gensym("autosize"), 1);
    dictionary_appendsym(box, gensym("url"), url);
    return box;
}

// Builds the nesting a patcher file has: the document holds "patcher", whose "boxes" list holds
// one wrapper, whose "box" entry is the web box. Returns null if a part can't be made.
dictionary *openweb_document(symbol *url) {
    dictionary *document = dictionary_new();
    dictionary *patcher = dictionary_new();
    dictionary *wrapper = dictionary_new();
    dictionary *box = openweb_boxdictionary(url);
    // All four parts are made before they are linked, so on failure each one still stands alone
    // and can be freed by itself.
    if (!document || !patcher || !wrapper || !box) {
        for (dictionary *d : {document, patcher, wrapper, box})
            if (d)
                object_free(d);
        return nullptr;
    }
    atom a[4];
    dictionary_appendatoms(patcher, gensym("rect"), 4, float_atoms(a, {50.0, 50.0, 600.0, 700.0}));
    dictionary_appendsym(patcher, gensym("title"), gensym("Web Page"));
    dictionary_appendatoms(patcher, gensym("bgcolor"), 4, float_atoms(a, {1.0, 1.0, 1.0, 1.0}));
    dictionary_appendlong(patcher, gensym("noedit"), 1);
    dictionary_appendlong(patcher, gensym("presentation"), 0);
    dictionary_appendlong(patcher, gensym("workspacedisabled"), 1);
    dictionary_appenddictionary(wrapper, gensym("box"), reinterpret_cast<object *>(box));
    atom boxes;
    // The list takes atoms, so the wrapper goes in as an object atom, while the other levels are
    // linked as named sub-dictionaries.
    atom_setobj(&boxes, wrapper);
    dictionary_appendatoms(patcher, gensym("boxes"), 1, &boxes);
    dictionary_appenddictionary(document, gensym("patcher"), reinterpret_cast<object *>(patcher));
    return document;
}

// Shows the page in a patcher window of its own; the argument must be a symbol, and a number or an
// empty message gives an error.
void qor_openweb(object *x, symbol *, qlong argc, atom *argv) {
    if (argc < 1 || atom_gettype(argv) != ATOM_SYM) {
        object_error(x, "qor showweb needs URL/filename");
        return;
    }
    dictionary *document = openweb_document(atom_getsym(argv));
    if (!document)
        return;
    object *patcher = jpatcher_load_fromdictionary("Web Page", 0, document, 0, nullptr);
    // Freed whether or not the load worked, since the document was only needed to build the
    // patcher. The inner dictionaries are linked into it, so they must not be freed separately.
    object_free(document);
    if (!patcher)
        return;
    // Locked before it is shown, so the window never appears in its unlocked state.
    object_attr_setlong(patcher, gensym("locked"), 1);
    object_method(patcher, gensym("vis"));
}

void application_adddocumentationmessages(qorclass *c) {
    // Both spellings reach the same handler, so older and newer patches behave alike; the same
    // holds for "htmlref" below.
    for (const char *name : {"launchbrowser", "launch_browser"})
        class_addmethod(c, as_method(qor_launchbrowser), name, ATOM_GIMME, 0);
    for (const char *name : {"htmlref", "html_ref"})
        class_addmethod(c, as_method(qor_htmlref), name, ATOM_GIMME, 0);
    // With ATOM_DEFSYM the three path messages may come without an argument; the default symbol
    // then overwrites the stored path.
    class_addmethod(c, as_method(qor_setrefgensourcepath), "setrefgensourcepath", ATOM_DEFSYM, 0);
    class_addmethod(c, as_method(qor_setrefgendestinationpath), "setrefgendestinationpath",
                    ATOM_DEFSYM, 0);
    class_addmethod(c, as_method(qor_setrefgentestpath), "setrefgentestpath", ATOM_DEFSYM, 0);
    class_addmethod(c, as_method(qor_invalidaterefcache), "invalidaterefcache", 0);
    class_addmethod(c, as_method(qor_openrefbar), "openrefbar", ATOM_SYM, 0);
    class_addmethod(c, as_method(qor_openweb), "openweb", ATOM_GIMME, 0);
    // The names stay registered so that sending them is no error, but they generate nothing.
    for (const char *name : {"refgen", "ref_generate"})
        class_addmethod(c, as_method(ignore), name, ATOM_GIMME, 0);
    class_addmethod(c, as_method(qor_defaultgen), "defaultgen", ATOM_GIMME, 0);
    // "launchbrowser" and "htmlref" are left out of this list; only their underscore spellings are
    // marked here.
    for (const char *name : {"launch_browser", "html_ref", "setrefgensourcepath",
                             "setrefgendestinationpath", "setrefgentestpath", "invalidaterefcache",
                             "openrefbar", "openweb", "refgen", "ref_generate", "defaultgen"})
        application_setdocumented(c, name, 1);
}

} // namespace qor
