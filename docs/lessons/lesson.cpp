/*
** docs/lessons/lesson.cpp
** The lesson's class and life: made empty, held by its catalogue, its
** window and the opener, and freed by the last of them; the content
** folder its pages are read from; the drawer width of lessons.
*/
#include "docs/lessons/lesson.h"

#include "core/classes/class_record.h"
#include "files/paths/path_internal.h"

#include "qor/class.h"
#include "qor/fileformat.h"
#include "qor/legacy.h"
#include "qor/path.h"
#include "qor/atom.h"
#include "qor/post.h"
#include "qor/preferences.h"
#include "qor/registry.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <vector>

namespace {

// Makes lessons, counts their holders and turns page names into files. lesson_new registers the
// classes on first use and returns an empty lesson; lesson_hold and lesson_letgo move the count,
// and the last holder to let go frees it. lesson_pagepath finds the content folder when first
// needed through lesson_resolvecontenturl and refuses pages outside it. Lessons given to
// lesson_keepopened stay held in s_opened until the quit task lets them go.
qorclass *s_lesson_class = nullptr;
std::once_flag s_once;
qrect s_lesson_displayrect = {0, 0, 0, 0};
qlong s_lesson_drawerwidth = 0;
// Lessons the document opener made: they live until the program quits.
std::vector<_lesson *> s_opened;

symbol *sym(const char *name) { return gensym(name); }

// The work patcher gone: the lesson is no longer in progress. The lesson
// window hears the same notice and lets go of the lesson itself.
void *lesson_notify(_lesson *x, symbol *, symbol *message, void *sender, void *) {
    if (message == sym("free") && sender && sender == x->workpatcher) {
        if (x->workview)
            object_detach_byptr(x, x->workview);
        x->workpatcher = x->workview = x->window = nullptr;
        // Called after the fields are cleared, so that whoever looks at the lesson now finds it no
        // longer in progress.
        qor::lesson_statuschanged(x);
    } else if (message == sym("free") && sender && sender == x->workview) {
        // Only the view has gone; workpatcher stays set and the lesson is still in progress.
        x->workview = nullptr;
    }
    return nullptr;
}

// Detaches first so that no later notice reaches a freed lesson. The steps are released with
// std::free and so must come from malloc or its kin; the source belongs to the lesson.
void lesson_destroy(_lesson *x) {
    if (x->workpatcher)
        object_detach_byptr(x, x->workpatcher);
    if (x->workview)
        object_detach_byptr(x, x->workview);
    qor::lesson_forgettopics(x);
    std::free(x->steps);
    x->steps = nullptr;
    x->stepcount = 0;
    if (x->source)
        object_free(x->source);
    x->source = nullptr;
}

void *lesson_construct() { return lesson_new(); }

void make_class() {
    qorclass *c = class_new("lesson", qor::as_method(lesson_construct), qor::as_method(lesson_destroy),
                            sizeof(_lesson), nullptr, 0);
    if (!c)
        return;
    class_addmethod(c, qor::as_method(lesson_notify), "notify", ATOM_CANT, 0);
    class_register(sym("nobox"), c);
    s_lesson_class = c;
}

// Compares whole path components, so "/a/les" does not contain "/a/lesson/x"; a folder counts as
// inside itself. Both paths must be canonical, because ".." is compared like any other name.
bool inside(const std::filesystem::path &folder, const std::filesystem::path &item) {
    auto f = folder.begin(), i = item.begin();
    for (; f != folder.end(); ++f, ++i)
        if (i == item.end() || *f != *i)
            return false;
    return true;
}

std::filesystem::path canonical_or_empty(const std::filesystem::path &p) {
    std::error_code ec;
    // Follows links and removes ".." but lets the last parts be missing. An error gives an empty
    // path, which the callers treat as a refusal.
    std::filesystem::path c = std::filesystem::weakly_canonical(p, ec);
    return ec ? std::filesystem::path() : c;
}

std::string folder_of(int16_t path) {
    char full[PATH_CHARS_MAX] = "";
    if (path_toabsolutesystempath(path, "", full) != QERR_NONE)
        return {};
    return full;
}

} // namespace

void headmaster_initclass();

extern "C" {

void lesson_initclass(void) {
    std::call_once(s_once, [] {
        make_class();
        headmaster_initclass();
    });
    // Lesson files go to the lesson opener whatever type was kept with
    // them; a format table made again gets the row again.
    if (fileformat_suffixtotype(sym(".qorlesson")) != FOURCC('q', 'L', 's', 'n'))
        fileformat_add(sym(".qorlesson"), sym("qLsn"), 0, sym("Qor lesson"), nullptr);
}

_lesson *lesson_new(void) {
    lesson_initclass();
    if (!s_lesson_class)
        return nullptr;
    auto *x = static_cast<_lesson *>(object_alloc(s_lesson_class));
    if (!x)
        return nullptr;
    // Texts start empty rather than null, so readers can test the first character without a null
    // check.
    x->description = "";
    x->filename = sym("");
    x->id = sym("");
    x->startpatcher = sym("");
    x->movie = sym("");
    x->html = sym("");
    x->htmlintro = sym("");
    x->coverimage = nullptr;
    x->endpatcher = nullptr;
    x->title = nullptr;
    // Zero means the content folder has not been found yet; lesson_pagepath then looks for it.
    x->contentpath = 0;
    x->isnew = 0;
    return x;
}

// Frees at once without regard to the holders; lesson_letgo is the counted way.
void lesson_free(_lesson *x) {
    if (x)
        object_free(x);
}

qerr lesson_resolvecontenturl(_lesson *x) {
    if (!x || !x->html || !x->html->name[0])
        return QERR_GENERIC;
    const std::string base = folder_of(x->path);
    if (base.empty())
        return QERR_GENERIC;
    // The content folder lies beside the lesson file, never elsewhere.
    const std::filesystem::path lessonfolder = canonical_or_empty(base);
    // A name like "../other" resolves to a sibling of the lesson's folder, and an absolute name
    // replaces the base altogether; `inside` then refuses both.
    const std::filesystem::path content = canonical_or_empty(std::filesystem::path(base) / x->html->name);
    std::error_code ec;
    if (lessonfolder.empty() || content.empty() || !inside(lessonfolder, content) ||
        !std::filesystem::is_directory(content, ec))
        return QERR_GENERIC;
    int16_t found = 0;
    // The trailing slash marks the name as a folder. A result of 0 is refused because contentpath
    // uses 0 for "not found yet".
    if (path_frompathname((content.string() + "/").c_str(), &found, nullptr) != QERR_NONE || !found)
        return QERR_GENERIC;
    x->contentpath = found;
    return QERR_NONE;
}

} // extern "C"

namespace qor {

void lesson_hold(_lesson *x) {
    if (x)
        ++x->holders;
}

void lesson_letgo(_lesson *x) {
    // A lesson that was never held is freed by the first letting go as well, since its count falls
    // below zero.
    if (x && --x->holders <= 0)
        object_free(x);
}

const char *lesson_displayname(_lesson *x) {
    if (x->title && x->title->name[0])
        return x->title->name;
    return x->filename ? x->filename->name : "";
}

// Returns 0 for no page, 1 for a web address and 2 for a local file; `where` is written only for 1
// and 2. The local file need not exist.
int lesson_pagepath(_lesson *x, symbol *page, std::string *where) {
    if (!x || !page || !page->name[0] || !where)
        return 0;
    const std::string name = page->name;
    if (name.rfind("http://", 0) == 0 || name.rfind("https://", 0) == 0) {
        *where = name;
        return 1;
    }
    if (!x->contentpath && lesson_resolvecontenturl(x) != QERR_NONE)
        return 0;
    const std::filesystem::path content = canonical_or_empty(folder_of(x->contentpath));
    const std::filesystem::path file =
        name[0] == '/' ? std::filesystem::path() : canonical_or_empty(content / name);
    // "sub/../a.html" passes because it resolves into the folder; "../a.html", a name starting
    // with a slash and "." for the folder itself are refused.
    if (content.empty() || file.empty() || !inside(content, file) || file == content) {
        object_error(&x->ob, "lesson %s: page %s lies outside its content folder",
                     x->filename->name, page->name);
        return 0;
    }
    *where = file.string();
    return 2;
}

// The caller provides room for nine atoms, filled with "#1" to "#9".
void lesson_defaultarguments(atom *args) {
    for (int i = 0; i < 9; ++i) {
        char text[4];
        std::snprintf(text, sizeof text, "#%d", i + 1);
        atom_setsym(args + i, sym(text));
    }
}

const char *lesson_fontname() {
    symbol *f = preferences_getsystemfontname();
    return f && f->name[0] ? f->name : "Arial";
}

// Read once, when first asked rather than at class set-up: reading a file
// of lessons then never opens the display.
void read_display() {
    static std::once_flag once;
    std::call_once(once, [] {
        jmonitor_getdisplayrect(1, 0, &s_lesson_displayrect);
        // Takes 38 percent of the display's width, at most 500: 1280 gives 486, while 1440 gives
        // 547 and is cut to 500.
        s_lesson_drawerwidth = qlong(0.38 * s_lesson_displayrect.width);
        if (s_lesson_drawerwidth > 500)
            s_lesson_drawerwidth = 500;
    });
}

qlong lesson_drawerwidth() {
    read_display();
    return s_lesson_drawerwidth;
}

qrect lesson_displayrect() {
    read_display();
    return s_lesson_displayrect;
}

// The former default is noted before the change. A path of 0 leaves the default as it is, yet the
// destructor still puts the former one back.
LessonFolderScope::LessonFolderScope(int16_t path) : previous_(path_getdefault()) {
    if (path)
        path_setdefault(path, 0);
}

LessonFolderScope::~LessonFolderScope() {
    // Each kind of former value has its own way back: negative through path_restoredefault,
    // positive through path_setdefault, and zero by clearing.
    if (previous_ < 0)
        path_restoredefault(previous_);
    else if (previous_ > 0)
        path_setdefault(previous_, 0);
    else
        path_cleardefault();
}

void lesson_keepopened(_lesson *x) {
    // The static runs once, so the quit task is installed with the first lesson kept. A lesson
    // kept twice is held twice and let go twice.
    static const bool at_quit = [] {
        quittask_install(reinterpret_cast<quittask_fn>(+[](void *) { lesson_forgetopened(); }), nullptr);
        return true;
    }();
    (void)at_quit;
    lesson_hold(x);
    s_opened.push_back(x);
}

void lesson_forgetopened() {
    std::vector<_lesson *> opened;
    // The list is emptied before anything is let go, so freeing a lesson cannot disturb the loop
    // and a second call finds nothing to do.
    opened.swap(s_opened);
    for (_lesson *x : opened)
        lesson_letgo(x);
}

} // namespace qor
