/*
** browser/windows/unibrowser.cpp
** The documentation browser class. What runs: the six preferences (the
** window rectangle and open state of each kind), the style record of each
** kind, and the discovery of each kind's web application.
**
** Discovery reads, once, the installed versions from the installation's
** "docs" folder (its sub-folder named after the program's version when
** there is one), "unibrowser/{docs,file,package}/info.json". The base URL
** of a kind is then the first "index.html" whose "info.json" is not older
** than the installed one, looked for in the preferences' "Updates" folder
** and then in the installation: an updated copy wins unless it is older.
**
** The constructor makes nothing; a window object's handlers below act on
** the members a window would have.
*/
#include "browser/windows/unibrowser.h"
#include "browser/windows/browser_communicator.h"
#include "browser/windows/unistyle.h"

#include "core/classes/class_record.h"
#include "dataview/command_update.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/defer.h"
#include "qor/dictionary.h"
#include "qor/hashtab.h"
#include "qor/jbox.h"
#include "qor/json.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/pathlist.h"
#include "qor/patcherview.h"
#include "qor/post.h"
#include "qor/preferences.h"
#include "qor/registry.h"
#include "qor/startup.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

using qor::as_method;
using namespace qor::browser;

// Keeps the settings, styles and start pages of three kinds of browser window, and the handlers
// that act on such a window. A kind is an index from 0 to 2 that ties kKinds, g_rects, g_urls,
// g_versions and the folder names together, so their order has to agree. Start-up registers the
// class, defines the preferences, makes the styles from the rectangles and then looks for the
// pages. A window turns a page into a full URL from its kind's base, and on being freed writes its
// rectangle back to the shared table and the style.
constexpr size_t kUrlMax = 2048;
constexpr size_t kVersionMax = 64;
// These names appear in preference names and as symbols. The third kind's folder on disk is called
// "package", not "pman"; unibrowser_folder does that translation.
constexpr const char *kKinds[3] = {"docs", "file", "pman"};

// Each row holds x, y, width and height. The preferences read and write these rows directly, and a
// window overwrites its kind's row when it is freed.
double g_rects[3][4] = {{100, 100, 800, 600}, {100, 100, 800, 600}, {100, 100, 800, 600}};
hashtab *g_styles = nullptr;
// The style used for a kind that has no record of its own; it stays null until make_styles has
// run.
UniStyle *g_default_style = nullptr;
std::array<std::string, 3> g_urls;
std::array<std::string, 3> g_versions;
// A separate flag is needed because an empty version is a valid result and could not show that the
// reading was done.
bool g_versions_read = false;
qorclass *g_class = nullptr;

symbol *sym(const char *text) { return gensym(text); }

// The kind a preference's name is about, -1 when none.
int kind_of_preference(symbol *name, const char *suffix) {
    // The whole name has to match: "unibrowser_filerect" with the suffix "rect" gives 1, while
    // "unibrowser_fileopen" with the same suffix gives -1.
    for (int k = 0; k < 3; k++) {
        const std::string expected = std::string("unibrowser_") + kKinds[k] + suffix;
        if (name && expected == name->name)
            return k;
    }
    return -1;
}

symbol *attr_name(object *attr) { return attr ? static_cast<symbol *>(object_method(attr, sym("getname"))) : nullptr; }

qerr answer_atoms(qlong *argc, atom **argv, qlong n) {
    if (!argc || !argv)
        return QERR_BADARG;
    // The caller may pass its own memory with its size in atoms. If it holds 1 atom and 4 are
    // needed, it is freed and replaced; if it is large enough, it is reused. Either way the memory
    // belongs to the caller afterwards.
    if (!*argv || *argc < n) {
        if (*argv)
            sysmem_freeptr(*argv);
        *argv = static_cast<atom *>(sysmem_newptr(sizeof(atom) * n));
        if (!*argv)
            return QERR_OUTOFMEM;
    }
    *argc = n;
    return QERR_NONE;
}

qerr get_rect(void *, object *attr, qlong *argc, atom **argv) {
    // One getter serves all three rectangles, so the attribute's own name decides which row is
    // answered. An unknown name fails before the caller's memory is touched.
    const int k = kind_of_preference(attr_name(attr), "rect");
    if (k < 0)
        return QERR_GENERIC;
    if (qerr e = answer_atoms(argc, argv, 4))
        return e;
    for (int i = 0; i < 4; i++)
        atom_setfloat(*argv + i, g_rects[k][i]);
    return QERR_NONE;
}

// The kind indexes kKinds unchecked, so it has to be from 0 to 2. The result is null before the
// styles exist, which callers have to allow for.
UniStyle *style_of(int kind) {
    void *found = nullptr;
    if (g_styles && hashtab_lookup(g_styles, sym(kKinds[kind]), &found) == QERR_NONE && found)
        return static_cast<UniStyle *>(found);
    return g_default_style;
}

// Call this after changing a row of g_rects, or the style keeps the old rectangle.
void copy_to_style(int kind) {
    if (UniStyle *s = style_of(kind))
        std::copy(g_rects[kind], g_rects[kind] + 4, s->rect);
}

qerr set_rect(void *, object *attr, qlong argc, atom *argv) {
    const int k = kind_of_preference(attr_name(attr), "rect");
    // A value that cannot be used is ignored and still reported as success. Fewer than four atoms
    // change nothing; atoms past the fourth are not read.
    if (k < 0 || argc < 4 || !argv)
        return QERR_NONE;
    for (int i = 0; i < 4; i++)
        g_rects[k][i] = atom_getfloat(argv + i);
    copy_to_style(k);
    return QERR_NONE;
}

qerr get_open(void *, object *attr, qlong *argc, atom **argv) {
    symbol *name = attr_name(attr);
    if (kind_of_preference(name, "open") < 0) {
        error("unibrowser: no open state %s", name ? name->name : "");
        return QERR_GENERIC;
    }
    if (qerr e = answer_atoms(argc, argv, 1))
        return e;
    atom_setlong(*argv, 0);
    return QERR_NONE;
}

void open_later(void *, symbol *kind, short, atom *) {
    // The same two arguments as in unibrowser_showpackage: what to show first, then the kind.
    atom a[2];
    atom_setsym(a, sym(""));
    atom_setsym(a + 1, kind);
    object_new_typed(sym("nobox"), sym("unibrowser"), 2, a);
}

qerr set_open(void *, object *attr, qlong argc, atom *argv) {
    const int k = kind_of_preference(attr_name(attr), "open");
    // Only a non-zero value asks for anything; writing 0 does not close a window.
    if (k < 0 || argc < 1 || !argv || atom_getlong(argv) == 0)
        return QERR_NONE;
    // The kind travels in the symbol argument of the deferred call, so no atoms have to stay alive
    // until it runs.
    defer_low(nullptr, open_later, sym(kKinds[k]), 0, nullptr);
    return QERR_NONE;
}

void define_preferences() {
    static bool defined = false;
    // The flag is set only once the preferences class exists, so a call made too early changes
    // nothing and a later one can still define them.
    if (defined || !preferences_class())
        return;
    defined = true;
    const char *labels[3][2] = {
        {"Documents Browser Window Location", "Documents Browser Open State"},
        {"File Browser Window Location", "File Browser Open State"},
        {"Package Manager Window Location", "Package Manager Open State"},
    };
    for (int k = 0; k < 3; k++) {
        // The getters and setters rebuild these names to find the kind, so the pattern has to stay
        // the same as in kind_of_preference.
        const std::string rect = std::string("unibrowser_") + kKinds[k] + "rect";
        const std::string open = std::string("unibrowser_") + kKinds[k] + "open";
        preferences_define(rect.c_str(), "atom", labels[k][0], "rect", "", 0, as_method(get_rect),
                           as_method(set_rect), 0);
        preferences_define(open.c_str(), "long", labels[k][1], nullptr, "", 0, as_method(get_open),
                           as_method(set_open), 0);
    }
}

void make_styles() {
    if (g_styles)
        return;
    g_styles = hashtab_new(0);
    for (int k = 0; k < 3; k++) {
        UniStyle *s = unistyle_new(sym(kKinds[k]), g_rects[k]);
        // A kind whose record could not be made is left out of the table, and style_of then falls
        // back to the docs style.
        if (!s)
            continue;
        hashtab_storeflags(g_styles, sym(kKinds[k]), s, 1); // never freed with the table
        if (k == kUniDocs)
            g_default_style = s;
    }
}

// ---- discovery ----

std::string read_version(const fs::path &info) {
    std::ifstream in(info, std::ios::binary);
    if (!in)
        return {};
    std::ostringstream text;
    text << in.rdbuf();
    // At most the first 1,048,576 bytes are given to the parser.
    const std::string json = text.str().substr(0, 1 << 20);
    object *reader = jsonreader_new();
    if (!reader)
        return {};
    atom value;
    std::string version;
    if (jsonreader_parse(reader, json.c_str(), &value) == QERR_NONE) {
        // The type is checked before the value is used as an object, and the class before it is
        // used as a dictionary, since a JSON file may hold some other value.
        if (atom_gettype(&value) == ATOM_OBJ && object_classname(atom_getobj(&value)) == sym("dictionary")) {
            auto *d = static_cast<dictionary *>(atom_getobj(&value));
            symbol *s = nullptr;
            if (dictionary_getsym(d, sym("version"), &s) == QERR_NONE && s)
                version = std::string(s->name).substr(0, kVersionMax - 1);
        }
        // The parsed object is freed here even when it was not a dictionary; the version has
        // already been copied out.
        if (atom_gettype(&value) == ATOM_OBJ)
            object_free(atom_getobj(&value));
    }
    object_free(reader);
    return version;
}

// The place's "unibrowser" folder, through the version-named sub-folder
// when there is one; empty when there is no "unibrowser".
fs::path unibrowser_root(const std::string &place, const std::string &version) {
    // An empty place would otherwise become the relative path "unibrowser" and be looked up in the
    // current directory.
    if (place.empty())
        return {};
    std::error_code ec;
    fs::path base = place;
    // Once the version-named folder exists, only its "unibrowser" counts. If that is missing the
    // result is empty, even when the place has a "unibrowser" of its own.
    if (!version.empty() && fs::is_directory(base / version, ec))
        base /= version;
    base /= "unibrowser";
    return fs::is_directory(base, ec) ? base : fs::path();
}

std::string native_of(int16_t path) {
    char full[PATH_CHARS_MAX] = "";
    // A failed conversion gives an empty string, which unibrowser_root takes as no place at all.
    if (path_toabsolutesystempath(path, "", full) != QERR_NONE)
        return {};
    return full;
}

std::string program_version() {
    const unsigned v = static_cast<uint16_t>(get_qorversion());
    char text[32];
    // Each part is one hexadecimal digit of the version number: 0x0523 gives "5.2.3". The digit
    // above them is masked away.
    std::snprintf(text, sizeof text, "%u.%u.%u", (v >> 8) & 15, (v >> 4) & 15, v & 15);
    return text;
}

void find_baseurls() {
    int16_t docs = 0, prefs = 0;
    const std::string installed = path_sysnameinpath("docs", &docs) == QERR_NONE ? native_of(docs) : "";
    const std::string version = program_version();
    // The installed versions are read once, but the base URLs are worked out on each call, so a
    // copy that appears in "Updates" while the program runs can still be found.
    if (!g_versions_read) {
        g_versions = unibrowser_installedversions(installed, version);
        g_versions_read = true;
    }
    std::string updates;
    if (preferences_path(nullptr, 0, &prefs) == QERR_NONE) {
        const std::string folder = native_of(prefs);
        // The guard keeps a missing preferences folder from turning into a relative "Updates"
        // path.
        if (!folder.empty())
            updates = (fs::path(folder) / "Updates").string();
    }
    g_urls = unibrowser_baseurls(updates, installed, version, g_versions);
}

// ---- a window object ----

struct UniBrowser {
    object ob;
    object *patcher;
    object *view;
    // This is the box; messages for the page go to the object inside it, which web() fetches.
    object *webview;
    object *server;
    // The full URL goto_page last asked for. It may be null, which is taken as an empty URL.
    symbol *url;
    symbol *kind;
    double rect[4];
};

int kind_index(symbol *kind) {
    // Symbols are unique, so comparing pointers is enough. A null or unknown kind gives the docs
    // index, so the result can index the tables unchecked.
    for (int k = 0; k < 3; k++)
        if (kind == sym(kKinds[k]))
            return k;
    return kUniDocs;
}

object *web(UniBrowser *x) { return x->webview ? jbox_get_object(x->webview) : nullptr; }

void send_port(UniBrowser *x) {
    if (!web(x) || !x->server)
        return;
    atom a;
    atom_setlong(&a, object_attr_getlong(x->server, sym("port")));
    object_method_typed(web(x), sym("port"), 1, &a, nullptr);
}

void goto_page(UniBrowser *x, const char *page) {
    // The old URL is passed in before the next line replaces it, because p.inside depends on where
    // the window was, not on where it is going.
    const UniPage p = unibrowser_page(g_urls[kind_index(x->kind)], page, x->url ? x->url->name : "");
    x->url = sym(p.full.c_str());
    object *docs = static_cast<object *>(sym("##velmoray_docs##")->thing);
    // When the window was already under its base URL and an object is bound to this symbol, that
    // object gets just the part after the base. Otherwise the web view reads the full URL.
    if (docs && p.inside) {
        dictionary *d = dictionary_new();
        dictionary_appendsym(d, sym("url"), sym(p.relative.c_str()));
        object_method(docs, sym("goto_url"), d);
        object_free(d);
    } else if (web(x)) {
        atom a;
        atom_setsym(&a, x->url);
        object_method_typed(web(x), sym("read"), 1, &a, nullptr);
    }
}

void resized(UniBrowser *x) {
    if (!x->view)
        return;
    qrect r = {};
    patcherview_get_rect(x->view, &r);
    x->rect[0] = r.x, x->rect[1] = r.y, x->rect[2] = r.width, x->rect[3] = r.height;
    if (x->webview) {
        // The saved rectangle keeps the view's position, but the box starts at the view's own
        // corner: 100, 100, 800, 600 gives the box 0, 0, 800, 600.
        const qrect inside = {0, 0, r.width, r.height};
        jbox_set_rect_for_view(x->webview, x->view, &inside);
    }
}

void *window_new(symbol *, qlong, atom *) { return nullptr; }

void window_free(UniBrowser *x) {
    if (x->server)
        object_detach_byptr(x, x->server);
    if (x->webview)
        object_detach_byptr(x, web(x));
    if (x->view) {
        const int k = kind_index(x->kind);
        // The rectangle has to be read while the view still exists, so this comes before the
        // patcher is freed. The style is updated from the same row straight after.
        object_attr_getdouble_array(x->view, sym("rect"), 4, g_rects[k]);
        copy_to_style(k);
        object_detach_byptr(x, x->view);
    }
    if (object *p = x->patcher) {
        // The member is cleared and the patcher detached before it is freed, so its "free"
        // notification does not come back to this window.
        x->patcher = nullptr;
        object_detach_byptr(x, p);
        object_free(p);
    }
}

void *window_notify(UniBrowser *x, symbol *, symbol *msg, void *sender, void *data) {
    if (msg == sym("free") && sender == x->patcher) {
        object_detach_byptr(x, x->patcher);
        if (x->view)
            object_detach_byptr(x, x->view);
        // With these cleared, the window_free that object_free brings about does not free the
        // patcher a second time or ask the view for its rectangle.
        x->patcher = x->view = x->webview = nullptr;
        object_free(x);
    } else if (msg == sym("attr_modified") && data) {
        symbol *name = attr_name(static_cast<object *>(data));
        if (sender == x->view && name == sym("rect"))
            resized(x);
        else if (sender != x->view && name == sym("port"))
            send_port(x);
    } else if (msg == sym("onloadend")) {
        // The port is sent after each load, since a newly loaded page has not been told it yet.
        send_port(x);
        if (x->view)
            object_method(x->view, sym("select"));
    }
    return nullptr;
}

void *window_updatecommand(UniBrowser *x, object *command, qlong *handled) {
    auto name = qor::interface_hooks().record_name;
    symbol *s = command && name ? name(command) : nullptr;
    if (!s)
        return reinterpret_cast<void *>(-1);
    // The controller is asked first, and a result other than -1 is final, so the two fixed answers
    // below are used only for commands it leaves open.
    void *own = qor::controller_updatecommand(&x->ob, command, handled);
    if (own != reinterpret_cast<void *>(-1))
        return own;
    if (handled)
        *handled = 1;
    // The edit commands are answered with 0 and marked as handled; whatever else gets this far is
    // answered with 1.
    for (const char *off : {"cut", "copy", "paste", "selectall", "clear", "undo", "redo"})
        if (s == sym(off))
            return nullptr;
    return reinterpret_cast<void *>(1);
}

qlong cmd_forward(UniBrowser *x, symbol *, void *, void *, void *) {
    if (web(x))
        object_method(web(x), sym("forward"));
    return 1;
}
qlong can_forward(UniBrowser *x, symbol *) {
    // Only the low byte of the answer counts, because the method's result is read as a char: 0x100
    // would be taken as no.
    return web(x) && static_cast<char>(reinterpret_cast<qlong>(object_method(web(x), sym("canforward"))));
}
qlong cmd_back(UniBrowser *x, symbol *, void *, void *, void *) {
    if (web(x))
        object_method(web(x), sym("back"));
    return 1;
}
qlong can_back(UniBrowser *x, symbol *) {
    return web(x) && static_cast<char>(reinterpret_cast<qlong>(object_method(web(x), sym("canback"))));
}
qlong cmd_find(UniBrowser *x, symbol *, void *a, void *b, void *c) {
    // The search goes to the view with its three arguments unchanged, while stepping through the
    // matches is sent to the web view.
    if (web(x) && x->view)
        object_method(x->view, sym("rawfind"), a, b, c);
    return 1;
}
qlong always(UniBrowser *, symbol *) { return 1; }
qlong cmd_findnext(UniBrowser *x, symbol *, void *, void *, void *) {
    if (web(x))
        object_method(web(x), sym("findnextclicked"));
    return 1;
}
qlong cmd_findprev(UniBrowser *x, symbol *, void *, void *, void *) {
    if (web(x))
        object_method(web(x), sym("findprevclicked"));
    return 1;
}
qlong find_active(UniBrowser *x, symbol *) {
    return x->view && reinterpret_cast<qlong>(object_method(x->view, sym("find_active")));
}
qlong cmd_home(UniBrowser *x, symbol *, void *, void *, void *) {
    // The search is repeated first, so going home leads to the copy that wins now. The base URL is
    // then passed as the page itself, which makes its relative part empty.
    find_baseurls();
    goto_page(x, g_urls[kind_index(x->kind)].c_str());
    return 1;
}
qlong has_web(UniBrowser *x, symbol *) { return web(x) != nullptr; }

void make_class() {
    qorclass *c = class_new("unibrowser", as_method(window_new), as_method(window_free), sizeof(UniBrowser),
                            nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    class_addmethod(c, as_method(window_notify), "notify", ATOM_CANT, 0);
    class_addmethod(c, as_method(window_updatecommand), "updatecommand", ATOM_CANT, 0);
    class_addattr(c, attr_offset_new(sym("view"), sym("object"), 0, nullptr, nullptr, offsetof(UniBrowser, view)));
    // Each entry pairs the method that runs a command with the one that tells whether it is
    // available.
    struct Command {
        const char *name;
        method run, enabled;
    } commands[] = {
        {"browser_fwd", as_method(cmd_forward), as_method(can_forward)},
        {"browser_back", as_method(cmd_back), as_method(can_back)},
        {"find", as_method(cmd_find), as_method(always)},
        {"findnext", as_method(cmd_findnext), as_method(find_active)},
        {"findprev", as_method(cmd_findprev), as_method(find_active)},
        {"browser_home", as_method(cmd_home), as_method(has_web)},
    };
    for (const Command &k : commands)
        class_addcommand(c, k.run, k.enabled, nullptr, sym(k.name));
    // The pointer is set only when registration succeeds, so a later unibrowser_initclass tries
    // again after a failure.
    if (class_register(sym("nobox"), c) == QERR_NONE)
        g_class = c;
}

} // namespace

// May be called again: the class, preferences and styles are each made once, while the base URLs
// are refreshed. Styles come after preferences, so a rectangle set by then is the one they start
// with.
void unibrowser_initclass() {
    if (!g_class)
        make_class();
    define_preferences();
    make_styles();
    find_baseurls();
    unibrowser_communicator_initclass();
}

void unibrowser_showpackage(symbol *package) {
    atom a[2];
    // A null package becomes an empty symbol, so the argument list keeps its two atoms.
    atom_setsym(a, package ? package : sym(""));
    atom_setsym(a + 1, sym("pman"));
    object_new_typed(sym("nobox"), sym("unibrowser"), 2, a);
}

namespace qor::browser {

const char *unibrowser_folder(int kind) {
    static const char *folders[3] = {"docs", "file", "package"};
    return kind >= 0 && kind < 3 ? folders[kind] : "docs";
}

// The reference is to the shared table, so its text changes when the base URLs are next worked
// out.
const std::string &unibrowser_baseurl(int kind) { return g_urls[kind >= 0 && kind < 3 ? kind : 0]; }

std::array<std::string, 3> unibrowser_installedversions(const std::string &docs, const std::string &version) {
    std::array<std::string, 3> versions;
    const fs::path root = unibrowser_root(docs, version);
    // Without the folder all three versions stay empty, and an empty version compares as zero, so
    // it rules out no copy that has a version.
    if (root.empty())
        return versions;
    for (int k = 0; k < 3; k++)
        versions[k] = read_version(root / unibrowser_folder(k) / "info.json");
    return versions;
}

int unibrowser_versioncompare(const std::string &a, const std::string &b) {
    size_t i = 0, j = 0;
    // The loop runs until both texts are used up, and a part that is missing counts as 0. So
    // "8.10" is newer than "8.9", and "1.2" equals "1.2.0".
    while (i < a.size() || j < b.size()) {
        auto next = [](const std::string &s, size_t &at) {
            unsigned long long n = 0;
            while (at < s.size() && s[at] != '.') {
                // Characters that are not digits are passed over, so "2b1" reads as 21. Digits
                // stop counting once the number has reached 1,000,000,000, which keeps it far from
                // overflowing.
                if (s[at] >= '0' && s[at] <= '9' && n < 1000000000ULL)
                    n = n * 10 + unsigned(s[at] - '0');
                at++;
            }
            if (at < s.size())
                at++;
            return n;
        };
        const unsigned long long x = next(a, i), y = next(b, j);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

std::string unibrowser_fileurl(const std::string &path) {
    static const char hex[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (unsigned char c : path) {
        if (std::isalnum(c) || std::strchr("-._~/", c)) {
            url.push_back(char(c));
        } else {
            url.push_back('%');
            url.push_back(hex[c >> 4]);
            url.push_back(hex[c & 15]);
        }
    }
    return url;
}

std::array<std::string, 3> unibrowser_baseurls(const std::string &updates, const std::string &docs,
                                               const std::string &version,
                                               const std::array<std::string, 3> &installed) {
    std::array<std::string, 3> urls;
    // The order decides: "Updates" is tried first, and a kind that has found its URL there is
    // skipped in the installation.
    for (const std::string &place : {updates, docs}) {
        const fs::path root = unibrowser_root(place, version);
        if (root.empty())
            continue;
        for (int k = 0; k < 3; k++) {
            if (!urls[k].empty())
                continue;
            const fs::path folder = root / unibrowser_folder(k);
            std::error_code ec;
            if (!fs::is_regular_file(folder / "index.html", ec))
                continue;
            const std::string found = read_version(folder / "info.json");
            // With "8.2" installed, an "8.1" under "Updates" compares as -1 and is passed over;
            // the installation's own "8.2" compares as 0 and is taken.
            if (found.empty() || unibrowser_versioncompare(found, installed[k]) < 0)
                continue; // a missing version counts as older
            std::string url = unibrowser_fileurl(fs::absolute(folder / "index.html", ec).generic_string());
            // A URL of 2048 characters or more is left out instead of being cut, since a shortened
            // one would name another file.
            if (url.size() < kUrlMax)
                urls[k] = url;
        }
    }
    return urls;
}

UniPage unibrowser_page(const std::string &base, const std::string &page, const std::string &current) {
    UniPage p;
    const bool starts = !base.empty() && page.rfind(base, 0) == 0;
    // Only a joined URL is cut, to 2047 characters; a page that already starts with the base is
    // kept at its full length.
    p.full = starts ? page : (base + page).substr(0, kUrlMax - 1);
    p.relative = starts ? page.substr(base.size()) : page;
    p.inside = !base.empty() && current.rfind(base, 0) == 0;
    return p;
}

} // namespace qor::browser
