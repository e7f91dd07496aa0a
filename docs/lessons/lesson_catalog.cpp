/*
** docs/lessons/lesson_catalog.cpp
** The lesson catalogue: every lesson file in the "lessons" folders of the
** installation and the enabled packages, gathered to any depth, kept in
** the browser's order, with each lesson's cover picture and whether the
** user has seen it before ("knownlessons" in the simple preferences).
** The catalogue is one holder of its lessons: a lesson whose window is
** still open outlives a rescan and the quit.
*/
#include "docs/lessons/lesson_browser.h"

#include "core/classes/class_record.h"
#include "files/files_entries.h"

#include "qor/class.h"
#include "qor/defer.h"
#include "qor/dictionary.h"
#include "qor/legacy.h"
#include "qor/linklist.h"
#include "qor/locatefile.h"
#include "qor/packages.h"
#include "qor/path.h"
#include "qor/preferences.h"
#include "qor/qorcache.h"
#include "qor/registry.h"
#include "qor/systhread.h"
#include "qor/translation.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>

namespace {

namespace fs = std::filesystem;

// Kept sorted by before(). Each entry stands for one lesson_hold, which
// lessonbrowserglobal_cleanup gives back with lesson_letgo.
std::vector<_lesson *> s_catalogue;
bool s_harvested = false;
// The map owns its surfaces. It is keyed by lesson address, so an entry must go before its lesson
// can be freed and the address used again.
std::map<_lesson *, t_jsurface *> s_covers;
// This module's own copy of the record of seen lessons, apart from the one in the preferences
// until it is saved.
dictionary *s_known = nullptr;
object *s_global = nullptr;
// Folders entered in one harvest, by device and inode: a link cycle is
// entered once.
using Visited = std::set<std::pair<dev_t, ino_t>>;

symbol *sym(const char *name) { return gensym(name); }

// The strict form of the browser's order: unsequenced lessons first by
// title without case, then by sequence. Inserting after every equal keeps
// equal titles in the order they came.
bool before(_lesson *a, _lesson *b) {
    const bool an = a->sequence == -1, bn = b->sequence == -1;
    // A sequence of -1 means none. One unsequenced and one sequenced lesson are settled here, so
    // titles are compared only when both lack a sequence.
    if (an != bn)
        return an;
    if (!an)
        return a->sequence < b->sequence;
    const char *ta = a->title ? a->title->name : "", *tb = b->title ? b->title->name : "";
    return strcasecmp(ta, tb) < 0;
}

// Gives an empty string when the path can't be turned into a folder name; harvest_folder takes
// that as nothing to do.
std::string folder_of(int16_t path) {
    char full[PATH_CHARS_MAX] = "";
    if (path_toabsolutesystempath(path, "", full) != QERR_NONE)
        return {};
    return full;
}

// stat follows links, so a link and its target give the same device and inode, and the second
// insert reports false. A folder that can't be read by stat counts as not to be entered.
bool first_visit(Visited &visited, const std::string &folder) {
    struct stat st {};
    if (stat(folder.c_str(), &st) != 0)
        return false;
    return visited.insert({st.st_dev, st.st_ino}).second;
}

void harvest_folder(Visited &visited, int16_t path, const std::string &folder) {
    if (folder.empty() || !first_visit(visited, folder))
        return;
    std::error_code ec;
    std::vector<fs::directory_entry> entries;
    // The error_code forms keep an unreadable folder from throwing: the loop ends and the entries
    // gathered so far are still used.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        entries.push_back(*it);
    // One order on every machine: the names' own.
    std::sort(entries.begin(), entries.end(),
              [](const fs::directory_entry &a, const fs::directory_entry &b) { return a.path() < b.path(); });
    for (const fs::directory_entry &e : entries) {
        const std::string name = e.path().filename().string();
        if (name.size() > 2047)
            continue;
        // The extension may stand anywhere in the name, and this test comes before the folder
        // test, so a folder with such a name is handed to lesson_open and not entered.
        if (name.find(".qorlesson") != std::string::npos) {
            if (_lesson *x = lesson_open(name.c_str(), path, 0))
                lesson_add(x);
            continue;
        }
        // is_directory follows links too, so linked folders are entered; the visited set is what
        // ends a cycle.
        if (!e.is_directory(ec))
            continue;
        int16_t sub = 0;
        const std::string full = e.path().string() + "/";
        if (path_frompathname(full.c_str(), &sub, nullptr) == QERR_NONE && sub)
            harvest_folder(visited, sub, e.path().string());
    }
}

// Surfaces handed out by lessonbrowser_cover are gone after this, so callers must not keep them
// over a harvest.
void free_covers() {
    for (auto &[lesson, surface] : s_covers)
        if (surface)
            jgraphics_surface_destroy(surface);
    s_covers.clear();
}

void harvest_now(object *, symbol *, short, atom *) { lessonbrowserglobal_harvest(); }

void at_quit(void *) { lessonbrowserglobal_cleanup(); }

// The object has no data of its own: it is the target defer() needs, and its making installs the
// quit cleanup once. If the class can't be made, s_global stays null and the next harvest tries
// again.
void make_global() {
    qorclass *c = class_new("lessonbrowserglobal", nullptr, nullptr, sizeof(object), nullptr, 0);
    if (!c)
        return;
    class_register(sym("nobox"), c);
    s_global = static_cast<object *>(object_alloc(c));
    quittask_install(reinterpret_cast<quittask_fn>(at_quit), nullptr);
}

} // namespace

extern "C" {

void lessonbrowserglobal_harvest(void) {
    // The old catalogue must go first, or each lesson found again would be added beside its
    // earlier entry.
    lessonbrowserglobal_cleanup();
    lessonbrowser_findlessons();
    qor::lesson_statuschanged(nullptr);
}

// The harvest itself runs on the main thread: a call from another thread is passed on with defer
// and returns before the catalogue has changed.
void lessonbrowser_harvestlessons(void) {
    if (!s_global)
        make_global();
    if (systhread_ismainthread())
        lessonbrowserglobal_harvest();
    else
        defer(s_global, reinterpret_cast<deferfn>(harvest_now), nullptr, 0, nullptr);
}

void lessonbrowserglobal_cleanup(void) {
    std::vector<_lesson *> lessons;
    // The list is swapped out first, so code that runs while a lesson is let go sees an empty
    // catalogue and not one with dying entries.
    lessons.swap(s_catalogue);
    s_harvested = false;
    free_covers();
    for (_lesson *x : lessons)
        qor::lesson_letgo(x);
}

void lessonbrowser_findlessons(void) {
    if (!s_global)
        make_global();
    s_harvested = true;
    // The record must be read before the folders are scanned, because lesson_add looks each lesson
    // up in it to set isnew.
    lessonbrowser_getknownlessons();
    // The static initialiser runs once per process, so repeated harvests don't install the saving
    // task again.
    static const bool saved_at_quit = [] {
        quittask_install(reinterpret_cast<quittask_fn>(+[](void *) { lessonbrowser_saveknownlessons(); }),
                         nullptr);
        return true;
    }();
    (void)saved_at_quit;
    linklist *folders = packages_createsubpathlist("lessons", 1);
    const qlong count = folders ? linklist_getsize(folders) : 0;
    // The list's entries are path numbers carried in the pointer value, not objects.
    for (qlong i = 0; i < count; ++i)
        lesson_checkfolder(int16_t(intptr_t(linklist_getindex(folders, i))));
    if (folders)
        object_free(folders);
}

void lesson_checkfolder(int16_t path) {
    // The set lasts for one call: it guards against cycles below this folder and is not carried
    // over to the next one.
    Visited visited;
    if (path)
        harvest_folder(visited, path, folder_of(path));
}

void lessonbrowser_getknownlessons(void) {
    if (s_known)
        object_free(s_known);
    s_known = nullptr;
    object *stored = nullptr;
    dictionary *prefs = simpleprefs_dictionary();
    // A clone, so that what is added to s_known leaves the preferences alone until
    // lessonbrowser_saveknownlessons. Without a stored record an empty one is made and every
    // lesson with an id counts as new.
    if (prefs && dictionary_getdictionary(prefs, sym("knownlessons"), &stored) == QERR_NONE && stored)
        s_known = dictionary_clone(reinterpret_cast<dictionary *>(stored));
    if (!s_known)
        s_known = dictionary_new();
}

// Adds the ids of the present catalogue to those already known and removes none, so a lesson whose
// package is disabled for a while is not new when it returns. Lessons without an id are left out.
void lessonbrowser_saveknownlessons(void) {
    dictionary *prefs = simpleprefs_dictionary();
    if (!prefs)
        return;
    if (!s_known)
        s_known = dictionary_new();
    for (_lesson *x : s_catalogue)
        if (x->id && x->id->name[0])
            dictionary_appendlong(s_known, x->id, 1);
    // The preferences own what they are given: they get a copy, the
    // record stays for a later harvest.
    dictionary_appenddictionary(prefs, sym("knownlessons"), reinterpret_cast<object *>(dictionary_clone(s_known)));
    simpleprefs_watcher_qfn(nullptr);
}

void lesson_add(_lesson *x) {
    if (!x)
        return;
    s_harvested = true;
    qor::lesson_hold(x);
    if (x->coverimage)
        lessonbrowser_loadimage(x);
    // Without a record or an id the lesson counts as new.
    x->isnew = !s_known || !x->id || !dictionary_hasentry(s_known, x->id) ? 1 : 0;
    // upper_bound puts the lesson after its equals: with sequences -1, 1, 3 in the list, another 1
    // goes between 1 and 3.
    s_catalogue.insert(std::upper_bound(s_catalogue.begin(), s_catalogue.end(), x, before), x);
}

void lessonbrowser_loadimage(_lesson *x) {
    if (!x || !x->coverimage || std::strlen(x->coverimage->name) > 2047)
        return;
    // The scope is set up with the cache folder before the search and lasts until the function
    // returns, so it covers both the search and the loading.
    qor::LessonFolderScope cache(qorcache_getpath());
    char name[2048];
    std::strncpy(name, x->coverimage->name, sizeof name - 1);
    name[sizeof name - 1] = 0;
    int16_t path = 0;
    uint32_t type = 0;
    if (locatefile_extended(name, &path, &type, nullptr, 0) != QERR_NONE)
        return;
    if (t_jsurface *surface = jgraphics_image_surface_create_from_file(name, path)) {
        // A lesson loaded a second time replaces its picture; the old surface is destroyed here
        // because the map holds its only record.
        auto old = s_covers.find(x);
        if (old != s_covers.end() && old->second)
            jgraphics_surface_destroy(old->second);
        s_covers[x] = surface;
    }
}

// Answers 1 when a may stand before b. Unlike before(), two equal titles give 1 both ways, so this
// is no strict order and must not be handed to std::upper_bound or std::sort.
qlong lessonbrowser_sort(_lesson *a, _lesson *b) {
    if (a->sequence != -1)
        return b->sequence != -1 && a->sequence < b->sequence;
    return b->sequence != -1 || strcasecmp(a->title ? a->title->name : "", b->title ? b->title->name : "") <= 0;
}

const char *lesson_statetext(qlong state) {
    static const char *const texts[] = {"Not Started", "Started", "Completed",
                                        "In Progress", "Not Downloaded", "Downloading"};
    // The state is the index into the table, so the order of the texts is fixed. A state outside 0
    // to 5 gives an empty text.
    return state >= 0 && state <= 5 ? str_tr(texts[state]) : "";
}

} // extern "C"

namespace qor {

// This is the live list, not a copy: a harvest or lesson_add during a loop over it makes the
// iterators invalid.
const std::vector<_lesson *> &lessonbrowser_catalogue() { return s_catalogue; }

bool lessonbrowser_harvested() { return s_harvested; }

t_jsurface *lessonbrowser_cover(_lesson *x) {
    auto it = s_covers.find(x);
    return it == s_covers.end() ? nullptr : it->second;
}

} // namespace qor
