/*
** objects/web/jweb_history.cpp
** A web-view box's own browsing history: recording pages, the back/forward
** stack, the "gethistory" report and the "writehistory" file.
**
** The file (UTF-8 XML, written only; nothing here reads it back):
**   <?xml version="1.0" encoding="utf-8" standalone="yes"?>
**   <jweb_history>
**     <history_entry url="..." title="..." views="N" last_access="N"/>  (newest first)
**   </jweb_history>
** last_access counts local seconds since 1 January 1904.
*/
#include "objects/web/jweb_history.h"
#include "core/classes/class_record.h"
#include "files/paths/paths_hooks.h"

#include "qor/atom.h"
#include "qor/class.h"
#include "qor/filedialog.h"
#include "qor/inout.h"
#include "qor/linklist.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/systime.h"
#include "qor/xmltree.h"

#include <cstring>
#include <mutex>

namespace {

// Keeps the visited pages of a web-view box in two linked lists held by the caller's
// `JwebHistory`: entry objects, and a stack of URL symbols with an index into it. Recording a page
// finds or creates its entry, moves it to the front and then updates the stack, while stepping
// back or forward moves only the index. URLs are compared as symbol pointers, since equal text
// interns to one symbol. The class must be registered before entries can be made, and a history
// set up before other use. The report and the file both walk the entry list and ignore the stack.
constexpr uint32_t kTextType = FOURCC('T', 'E', 'X', 'T');
constexpr const char *kDefaultName = "jweb_history.xml";
constexpr const char *kMaker = "Vantrell";
constexpr const char *kDocumentationName = "jweb_documentation_history.xml";

symbol *sym(const char *s) { return gensym(s); }

// Set only when registration succeeds; entry_new allocates from it.
qorclass *g_class = nullptr;

void *entry_new() {
    auto *x = static_cast<JwebHistoryEntry *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    x->url = x->title = sym("");
    x->views = x->last_access = 0;
    return x;
}

// An entry owns nothing but its own memory: its URL and title are interned symbols.
void entry_free(JwebHistoryEntry *) {}

qlong count_slashes(const char *s) {
    qlong n = 0;
    for (; *s; s++)
        n += *s == '/';
    return n;
}

// Made on first use; posts and answers false when it cannot be.
bool ensure_lists(JwebHistory *h) {
    // Each list is tested on its own, so if only the stack fails, the entry list stays and a later
    // call retries just the stack.
    if (!h->list && !(h->list = linklist_new())) {
        post("NO HISTORY!");
        return false;
    }
    if (!h->stack && !(h->stack = linklist_new())) {
        post("NO HISTORYSTACK!");
        return false;
    }
    return true;
}

// Compares pointers, so `url` must come from gensym; `h->list` must already exist. Index 0 means
// the page is the one recorded last.
qlong find_entry(const JwebHistory *h, symbol *url) {
    const qlong n = linklist_getsize(h->list);
    for (qlong i = 0; i < n; i++)
        if (static_cast<JwebHistoryEntry *>(linklist_getindex(h->list, i))->url == url)
            return i;
    return -1;
}

} // namespace

void jweb_history_init() {
    static std::once_flag once;
    // Later calls do nothing, so the class is registered once however many callers arrive, even at
    // the same time.
    std::call_once(once, [] {
        qorclass *c = class_new("jweb_history", qor::as_method(entry_new), qor::as_method(entry_free),
                                qlong(sizeof(JwebHistoryEntry)), nullptr, 0);
        if (c && class_register(sym("nobox"), c) == QERR_NONE)
            g_class = c;
        sym("jweb_history");
        sym("_default");
        sym("_documentation");
    });
}

// Overwrites both pointers without freeing anything, so a history in use must go through
// jweb_history_clear instead.
void jweb_history_setup(JwebHistory *h) { *h = JwebHistory{nullptr, nullptr, 0, 1}; }

void jweb_history_clear(JwebHistory *h) {
    if (h->list) {
        // The entries are freed first because chucking a list drops the list but not the objects
        // in it.
        const qlong n = linklist_getsize(h->list);
        for (qlong i = 0; i < n; i++)
            object_free(linklist_getindex(h->list, i));
        linklist_chuck(h->list);
    }
    if (h->stack)
        linklist_chuck(h->stack); // symbols, never freed
    // Back to null lists and position 0, so the history can be used or cleared again.
    jweb_history_setup(h);
}

JwebHistoryEntry *jweb_history_add(JwebHistory *h, char *url, size_t capacity, symbol *title) {
    if (!h || !url)
        return nullptr;
    const size_t length = std::strlen(url);
    // Done before interning, so a host typed with or without the final slash finds the same entry.
    // The 2 covers the slash and the terminator: an 11-character URL needs a capacity of at least
    // 13, otherwise it stays as it is.
    if (count_slashes(url) <= 2 && length > 0 && url[length - 1] != '/' && length + 2 <= capacity) {
        url[length] = '/';
        url[length + 1] = '\0';
    }
    symbol *s = sym(url);
    if (s == sym("") || !ensure_lists(h))
        return nullptr;
    JwebHistoryEntry *e = nullptr;
    const qlong at = find_entry(h, s);
    // Recording the newest page again returns its entry untouched: no extra view, no new time or
    // title, and no change to the stack.
    if (at == 0)
        return static_cast<JwebHistoryEntry *>(linklist_getindex(h->list, 0));
    if (at > 0) {
        e = static_cast<JwebHistoryEntry *>(linklist_getindex(h->list, at));
        // Takes the entry out without freeing it; it goes back in at the front below with its view
        // count kept.
        linklist_chuckindex(h->list, at);
    } else if (!(e = static_cast<JwebHistoryEntry *>(object_new(sym("nobox"), sym("jweb_history"))))) {
        return nullptr;
    }
    e->url = s;
    e->title = title ? title : sym("");
    e->views++;
    e->last_access = qlong(systime_seconds());
    linklist_insertindex(h->list, e, 0);
    jweb_history_pushtostack(h, e);
    return e;
}

// The push flag holds for one call: a caller that clears it keeps one page off the stack, and it
// is set again on the way out in every case.
void jweb_history_pushtostack(JwebHistory *h, JwebHistoryEntry *entry) {
    if (h->push && entry && ensure_lists(h)) {
        // A new page drops the URLs ahead of the current one. With D C B A on the stack and
        // position 2 (B shown), recording E removes D and C and leaves E B A.
        for (; h->position > 0 && linklist_getsize(h->stack) > 0; h->position--)
            linklist_chuckindex(h->stack, 0);
        h->position = 0;
        // The same URL is not stacked twice in a row, so a step back always reaches a different
        // page.
        if (linklist_getindex(h->stack, 0) != entry->url)
            linklist_insertindex(h->stack, entry->url, 0);
    }
    h->push = 1;
}

symbol *jweb_history_back(JwebHistory *h) {
    // The oldest URL is at size - 1: with three URLs, position 2 gives null and the position does
    // not move.
    if (!h->stack || h->position + 1 >= linklist_getsize(h->stack))
        return nullptr;
    return static_cast<symbol *>(linklist_getindex(h->stack, ++h->position));
}

symbol *jweb_history_forward(JwebHistory *h) {
    // The position is lowered before the read, so one equal to the size still reads the last URL.
    if (!h->stack || h->position <= 0 || h->position > linklist_getsize(h->stack))
        return nullptr;
    return static_cast<symbol *>(linklist_getindex(h->stack, --h->position));
}

void jweb_history_canback(const JwebHistory *h, char *out) {
    const qlong n = h->stack ? linklist_getsize(h->stack) : 0;
    *out = n > 0 && n != h->position + 1;
}

void jweb_history_canforward(const JwebHistory *h, char *out) {
    const qlong n = h->stack ? linklist_getsize(h->stack) : 0;
    *out = n > 0 && h->position != 0;
}

void jweb_history_get(const JwebHistory *h, outlet *out) {
    // A missing list counts as empty, so "done" is sent even when there are no entries.
    const qlong n = h->list ? linklist_getsize(h->list) : 0;
    for (qlong i = 0; i < n; i++) {
        auto *e = static_cast<JwebHistoryEntry *>(linklist_getindex(h->list, i));
        atom a[4];
        atom_setsym(a, e->url);
        atom_setsym(a + 1, e->title);
        atom_setlong(a + 2, e->views);
        atom_setlong(a + 3, e->last_access);
        outlet_anything(out, sym("history"), 4, a);
    }
    atom done;
    atom_setsym(&done, sym("done"));
    outlet_anything(out, sym("history"), 1, &done);
}

int16_t jweb_history_getpath() {
    if (const int16_t path = path_appsupport_q52folder())
        return path;
    int16_t support = 0, path = 0;
    auto find = qor::paths_hooks().appsupportfolderpath;
    const qerr located = find ? find(&support) : qerr(QERR_GENERIC);
    // A zero folder is a failure even when the call reported success; the message then shows the
    // generic error code.
    if (located != QERR_NONE || !support) {
        error("jweb: error %d locating user-domain Application Support folder",
              int(located != QERR_NONE ? located : qerr(QERR_GENERIC)));
        return 0;
    }
    if (const qerr made = path_createfolder(support, kMaker, &path); made != QERR_NONE || !path) {
        error("jweb: error %d path_createfolder looking for or creating user-domain Vantrell folder",
              int(made != QERR_NONE ? made : qerr(QERR_GENERIC)));
        return 0;
    }
    return path;
}

namespace {

// Where "writehistory" writes: false when nothing is to be written.
bool history_destination(object *box, qlong argc, atom *argv, char *name, int16_t *path) {
    if (argc < 1 || !argv) {
        // Fills in the name the dialog starts with. Any result but QERR_NONE ends the command with
        // no file and no message.
        std::strcpy(name, kDefaultName);
        uint32_t type = kTextType;
        return saveasdialog_extended(name, path, &type, &kTextType, 1) == QERR_NONE;
    }
    if (atom_gettype(argv) != ATOM_SYM) {
        object_error(box, "writehistory: expected a file name");
        return false;
    }
    symbol *s = atom_getsym(argv);
    if (s == sym("_default") || s == sym("_documentation")) {
        std::strcpy(name, s == sym("_default") ? kDefaultName : kDocumentationName);
        *path = jweb_history_getpath();
        return true;
    }
    // A full path name is written where it points, a bare name into the
    // history folder.
    if (std::strchr(s->name, '/')) {
        if (path_frompotentialpathname(s->name, path, name) != QERR_NONE) {
            object_error(box, "writehistory: cannot write %s", s->name);
            return false;
        }
        return true;
    }
    // The name's length must stay below the buffer size to leave room for the terminator copied
    // with it.
    if (std::strlen(s->name) >= PATH_FILENAME_MAX) {
        object_error(box, "writehistory: file name too long");
        return false;
    }
    std::strcpy(name, s->name);
    *path = jweb_history_getpath();
    return true;
}

void set_attribute(xmltree_element *e, const char *name, const atom &value) {
    // The attribute call takes a non-const atom pointer, hence the local copy.
    atom a = value;
    xmltree_element_setattribute(e, sym(name), 1, &a);
}

} // namespace

void jweb_history_write(const JwebHistory *h, object *box, symbol *, qlong argc, atom *argv) {
    // Tested before the destination is chosen, so a box that has recorded nothing never opens the
    // dialog.
    if (!h->list)
        return;
    char name[PATH_FILENAME_MAX] = "";
    int16_t path = 0;
    if (!history_destination(box, argc, argv, name, &path))
        return;
    xmltree_document *doc = xmltree_document_new();
    if (!doc) {
        object_error(box, "could not create new XML document");
        return;
    }
    xmltree_document_createheader(doc, sym("utf-8"));
    xmltree_element *root = xmltree_document_createelement(doc, sym("jweb_history"));
    xmltree_node_appendchild(&doc->d_node, root);
    const qlong n = linklist_getsize(h->list);
    for (qlong i = 0; i < n; i++) {
        auto *entry = static_cast<JwebHistoryEntry *>(linklist_getindex(h->list, i));
        xmltree_element *e = xmltree_document_createelement(doc, sym("history_entry"));
        atom a;
        atom_setsym(&a, entry->url);
        set_attribute(e, "url", a);
        atom_setsym(&a, entry->title);
        set_attribute(e, "title", a);
        atom_setlong(&a, entry->views);
        set_attribute(e, "views", a);
        atom_setlong(&a, entry->last_access);
        set_attribute(e, "last_access", a);
        xmltree_node_appendchild(root, e);
    }
    if (xmltree_document_writefile(doc, name, path) != QERR_NONE)
        object_error(box, "writehistory: could not write %s", name);
    // Reached whether or not the write succeeded, so the document is released either way.
    object_free(doc);
}
