/*
** browser/windows/searchhandler.cpp
** "searchhandler": the box of the drawer's search panel that hears the
** page. The web view's reports come in at its inlet: "url" (what the view
** shows now), "onloadend" (passed to the panel) and the page's requests,
** a list "opendoc", "openref", "openhelp", "opengenref", "openfile",
** "openurl" or "showpackage" and up to two names (the web view hands a
** page's "qormessage:" link over as "qormessage" and its parts).
**
** A request is obeyed only while the view shows the panel's own page: a
** page the view was sent on to by a link must not open files or run the
** application's messages. "openfile" takes a plain file name, found along
** the search path among the document kinds, never a path.
*/
#include "browser/windows/sidebarsearch.h"
#include "browser/windows/unibrowser.h"

#include "core/classes/class_record.h"
#include "files/loading/recent_items.h"

#include "qor/atom.h"
#include "qor/class.h"
#include "qor/fileformat.h"
#include "qor/help.h"
#include "qor/locatefile.h"
#include "qor/path.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/post.h"
#include "qor/symbol.h"

#include <cstdio>
#include <cstring>

namespace {

using qor::as_method;

struct SearchHandler {
    object ob;
    void *obex;
    symbol *shown; // the URL the web view last reported
};

qorclass *g_class = nullptr;

symbol *sym(const char *text) { return gensym(text); }

symbol *nth_sym(qlong argc, atom *argv, qlong i) {
    return i < argc && atom_gettype(argv + i) == ATOM_SYM ? atom_getsym(argv + i) : sym("");
}

void *handler_new() {
    auto *x = static_cast<SearchHandler *>(object_alloc(g_class));
    if (x)
        x->shown = sym("");
    return x;
}

void send_application(const char *selector, symbol *arg) {
    object *app = sym("qor")->thing;
    if (!app)
        return;
    atom a;
    atom_setsym(&a, arg);
    object_method_typed(app, sym(selector), 1, &a, nullptr);
}

bool on_own_page(SearchHandler *x) {
    char own[PATH_CHARS_MAX];
    if (path_tourl(kSidebarSearchPage, own) != 0)
        return false;
    return qor::browser::searchhandler_isownpage(x->shown->name, own);
}

void openfile(SearchHandler *x, symbol *b) {
    cpost("searchhandler_openfile: [%s]\n", b->name);
    if (!qor::browser::searchhandler_plainname(b->name)) {
        object_error(&x->ob, "openfile: %s is not a plain file name", b->name);
        return;
    }
    char name[512];
    std::snprintf(name, sizeof name, "%s", b->name);
    uint32_t types[TYPELIST_MAX];
    int16_t count = 0;
    typelist_make(types, TYPELIST_DOCUMENTS | TYPELIST_COLLECTIVES | TYPELIST_DEVICES | TYPELIST_SNIPPETS, &count);
    int16_t path = 0;
    uint32_t type = 0;
    if (locatefile_extended(name, &path, &type, types, count) != 0)
        return; // the log line above says what was asked for
    recent_openfile(name, path, type);
}

void handler_request(SearchHandler *x, symbol *, qlong argc, atom *argv) {
    symbol *a = nth_sym(argc, argv, 0), *b = nth_sym(argc, argv, 1), *c = nth_sym(argc, argv, 2);
    if (!on_own_page(x)) {
        object_error(&x->ob, "%s: refused, the panel does not show its own page", a->name);
        return;
    }
    if (a == sym("opendoc")) {
        send_application("showdoc", b);
    } else if (a == sym("openref")) {
        classname_openrefpage(b->name);
    } else if (a == sym("openhelp")) {
        classname_openhelp(b->name);
    } else if (a == sym("opengenref")) {
        symbol *kind = b == sym("yezobject_dsp") ? sym("dsp.yez") : b == sym("yezobject_wug") ? sym("wug.yez") : b;
        classname_openrefpage_ext(kind, c->name);
    } else if (a == sym("openfile")) {
        openfile(x, b);
    } else if (a == sym("openurl")) {
        send_application("launchbrowser", b);
    } else if (a == sym("showpackage")) {
        unibrowser_showpackage(b);
    }
}

void handler_anything(SearchHandler *x, symbol *s, qlong argc, atom *argv) {
    if (s == sym("onloadend"))
        object_notify(x, sym("onloadend"), nullptr);
    else if (s == sym("url"))
        x->shown = nth_sym(argc, argv, 0);
    else if (s == sym("qormessage"))
        handler_request(x, s, argc, argv);
}

void handler_closesidebar(SearchHandler *x) {
    object *patcher = nullptr;
    object_obex_lookup(x, sym("#P"), reinterpret_cast<void **>(&patcher));
    object *view = patcher ? jpatcher_get_firstview(patcher) : nullptr;
    if (view)
        object_method(view, sym("closesidebar"));
}

} // namespace

void searchhandler_initclass() {
    if (g_class)
        return;
    qorclass *c = class_new("searchhandler", as_method(handler_new), nullptr, sizeof(SearchHandler), nullptr, 0);
    if (!c)
        return;
    class_obexoffset_set(c, offsetof(SearchHandler, obex));
    class_addmethod(c, as_method(handler_closesidebar), "closesidebar", 0);
    class_addmethod(c, as_method(handler_anything), "anything", ATOM_GIMME, 0);
    class_addmethod(c, as_method(handler_request), "list", ATOM_GIMME, 0);
    if (class_register(sym("box"), c) == QERR_NONE)
        g_class = c;
}

namespace qor::browser {

bool searchhandler_isownpage(const std::string &shown, const std::string &own) {
    auto base = [](const std::string &url) { return url.substr(0, url.find_first_of("?#")); };
    return !own.empty() && own.rfind("file://", 0) == 0 && base(shown) == base(own);
}

bool searchhandler_plainname(const char *name) {
    if (!name || !*name || std::strlen(name) > 511)
        return false;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
        return false;
    return std::strpbrk(name, "/\\:") == nullptr;
}

} // namespace qor::browser
