/*
** runtime/application/interface/interface_pages.cpp
** Documentation and browser commands: which page each command opens in
** the documentation browser, the pages of the maker's site handed to the
** system browser, and a named document that is an address.
*/
#include "runtime/application/interface/interface.h"
#include "runtime/application/application_record.h"
#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/class.h"
#include "qor/legacy.h"
#include "qor/locatefile.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/startup.h"
#include "qor/symbol.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

using qor::ApplicationObject;

// The maker's site: the implementer's addresses.
constexpr const char *kSupportSite = "https://qor.example.org";

symbol *sym(const char *name) { return gensym(name); }

// The browser window comes with the browser subsystem; until then there
// is nothing to open a page in.
void showbrowser(symbol *page, object *owner, bool newwindow) {
    // A request made before the class is registered is dropped, not queued for later.
    if (!class_getifloaded(sym("nobox"), sym("unibrowser")))
        return;
    object_new(sym("nobox"), sym("unibrowser"), page, owner, static_cast<qlong>(newwindow));
}

// The message name matters here: "openunibrowser" asks for a new window by itself, any other name
// only while the Option key is down.
void qor_showbrowserwindow(object *owner, symbol *s, qlong argc, atom *argv) {
    symbol *page = argc > 0 && atom_gettype(argv) == ATOM_SYM ? atom_getsym(argv) : sym("");
    showbrowser(page, owner, s == sym("openunibrowser") || OptionKeyDown());
}

// Adapts the message to the shared function: the application is not passed as owner, and s goes
// along so that the two registered names can still be told apart.
void qor_showunibrowser(ApplicationObject *, symbol *s, qlong argc, atom *argv) {
    qor_showbrowserwindow(nullptr, s, argc, argv);
}

void launch(ApplicationObject *x, const std::string &url) {
    atom a;
    atom_setsym(&a, gensym(url.c_str()));
    // The address is sent back to the application as a "launchbrowser" message with one symbol, so
    // opening the system browser is left to that message's handler.
    typedmess(&x->ob, sym("launchbrowser"), 1, &a);
}

bool is_address(const char *text) {
    // The scheme may stand anywhere in the text, not just at its start.
    for (const char *scheme : {"http:", "https:", "file:", "ftp:"})
        if (std::strstr(text, scheme))
            return true;
    return false;
}

void qor_showdoc(ApplicationObject *x, symbol *s, qlong argc, atom *argv) {
    if (argc < 1) {
        error("qor showdoc needs URL/filename and optional style arg");
        return;
    }
    const bool newwindow = s == sym("opendoc") || OptionKeyDown();
    char name[2048];
    std::snprintf(name, sizeof name, "%s", atom_getsym(argv)->name);
    char found[PATH_CHARS_MAX];
    // The search gets a copy because it works on the buffer it is given; the page below is built
    // from the name as it was sent.
    std::snprintf(found, sizeof found, "%s", name);
    int16_t path = 0;
    uint32_t type = 0;
    // The file search comes first, so a name that it finds is never treated as an address. A name
    // that is neither found nor an address ends here silently.
    if (locatefile_extended(found, &path, &type, nullptr, 0) != QERR_NONE) {
        if (is_address(name))
            launch(x, name);
        return;
    }
    // Documentation pages are opened only once some object is bound to this symbol.
    if (!sym("##velmoray_docs##")->thing)
        return;
    std::string page = name;
    const char *prefix = "#documentation/";
    if (const char *ref = std::strstr(name, ".qorref.xml")) {
        // A reference file loses its suffix and changes prefix: "abc.qorref.xml" becomes
        // "#qorobject/abc", while "abc.qorvig.xml" stays whole as "#documentation/abc.qorvig.xml".
        page.assign(name, static_cast<size_t>(ref - name));
        prefix = "#qorobject/";
    }
    // The third atom becomes the anchor within the page; the second is not read here.
    if (argc >= 3)
        page += std::string("#") + atom_getsym(argv + 2)->name;
    showbrowser(gensym((prefix + page).c_str()), nullptr, newwindow);
}

void qor_docpage(ApplicationObject *, symbol *s, qlong, atom *) {
    const bool newwindow = OptionKeyDown();
    if (s == sym("docintro")) {
        showbrowser(sym(""), nullptr, newwindow);
        return;
    }
    // The message name doubles as the page name: "shortcuts" opens
    // "#documentation/shortcuts.qorvig.xml", "qorindex" opens
    // "#documentation/qorindex.qortut.xml". Renaming a message therefore changes the page it
    // opens.
    const bool tutorial = s == sym("qorindex") || s == sym("zdpindex") || s == sym("wugindex");
    showbrowser(gensym(qor::interface_pagename(s->name, tutorial ? ".qortut.xml" : ".qorvig.xml")
                           .c_str()),
                nullptr, newwindow);
}

void qor_doctesting(ApplicationObject *x, symbol *, qlong, atom *) {
    launch(x, qor::interface_versionpage(get_qorversion()));
}

void qor_sitepage(ApplicationObject *x, symbol *s, qlong, atom *) {
    launch(x, std::string(kSupportSite) + (s == sym("communitypage") ? "/community" : "/support"));
}

void qor_reference(ApplicationObject *x, symbol *s, qlong, atom *) {
    object *front = x->activewindow;
    // The active window answers first if it has a "reference" method, and gets the message name
    // along. Otherwise the browser opens, without asking for a new window.
    if (front && zgetfn(front, sym("reference")))
        object_method(front, sym("reference"), s);
    else
        showbrowser(sym(""), nullptr, false);
}

// The update check belongs to a service this system does not have.
void qor_checkforupdates(ApplicationObject *, symbol *, qlong, atom *) {}

} // namespace

namespace qor {

std::string interface_pagename(const char *name, const char *suffix) {
    // Nothing is put between name and suffix, so the suffix must bring its own dot.
    return std::string("#documentation/") + name + suffix;
}

std::string interface_versionpage(qlong packed) {
    char path[128];
    // The version is packed as six bits, then four, then four: 0x815 gives 8, 1 and 5, and so
    // "/support/version_8_1_5.html". Higher bits are masked off.
    std::snprintf(path, sizeof path, "%s/support/version_%ld_%ld_%ld.html", kSupportSite,
                  static_cast<long>((packed >> 8) & 0x3f), static_cast<long>((packed >> 4) & 0xf),
                  static_cast<long>(packed & 0xf));
    return path;
}

void application_adddocmessages(qorclass *c) {
    for (const char *name : {"showdoc", "opendoc"})
        class_addmethod(c, as_method(qor_showdoc), name, ATOM_GIMME, 0);
}

void application_addbrowsermessages(qorclass *c) {
    for (const char *name : {"showunibrowser", "openunibrowser"})
        class_addmethod(c, as_method(qor_showunibrowser), name, ATOM_GIMME, 0);
    class_addmethod(c, as_method(qor_reference), "reference", ATOM_GIMME, 0);
    for (const char *name : {"docintro", "docnew"})
        class_addmethod(c, as_method(qor_docpage), name, ATOM_GIMME, 0);
    class_addmethod(c, as_method(qor_doctesting), "doctesting", ATOM_GIMME, 0);
    for (const char *name : {"doclive", "shortcuts", "keycommands", "qorindex", "zdpindex",
                             "wugindex"})
        class_addmethod(c, as_method(qor_docpage), name, ATOM_GIMME, 0);
    for (const char *name : {"supportpage", "communitypage"})
        class_addmethod(c, as_method(qor_sitepage), name, ATOM_GIMME, 0);
    class_addmethod(c, as_method(qor_checkforupdates), "checkforupdates", ATOM_GIMME, 0);
}

} // namespace qor
