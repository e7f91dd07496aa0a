/*
** projects/project/project_record.h
** The project record: one project's name and folder, its items sorted
** into the six categories, its search-path slots and path cache, its
** device owner, and what the files of this folder share about it. The
** record is the object of class "project"; only this folder reads it.
*/
#pragma once

#include "files/search/path_cache.h"

#include "qor/dictionary.h"
#include "qor/qelem.h"
#include "qor/types.h"

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace qor::project {

// The folder id of a device project embedded in its device patcher, and of
// the device patcher's own item.
constexpr int16_t kDeviceFolder = 0x7fff;
constexpr int kCategoryCount = 6;

// Creation flags.
constexpr qlong kNoOpen = 1;     // top-level patchers are not opened at load
constexpr qlong kNoDatabase = 2; // slot folders are not registered with the file database

struct DataSpec;
struct ProjectRecord;

// A category: its name, the kinds it takes (none: every kind not
// excluded) and the kinds it refuses.
struct Category {
    symbol *name;
    std::vector<symbol *> include;
    std::vector<symbol *> exclude;
    bool has_include;
    bool accepts(symbol *kind) const;
};

// The category table, built once by project_init.
const std::vector<Category> &categories();
bool categories_ready();
bool categories_build();
void categories_free();
// The index of the first category that accepts the kind; -1 when none.
int category_of(symbol *kind);
// The index of a category name (already lowered); -1 when none.
int category_named(const char *name);

// The parents of an item: the names of the items that depend on it.
using ParentTable = std::map<symbol *, DataSpec *>;

struct DataSpec {
    symbol *name;
    symbol *kind;
    char toplevel;
    char explicit_;
    char local;
    char missing;
    char localchanged;
    ParentTable *parents;
    object *patcher;
    char reopen;
    char mark;
    object *watcher;
    int16_t folder;
    object *devicepatcher;
    // Where the last search found the file, and whether that is still
    // known: adding an item just made reports it without a second search.
    int16_t found;
    char foundknown;
};

// The items of one project: each category's records in their order, an
// exact index by name, and a project-wide index by folded name so a
// look-up without regard to case does not walk every item.
struct ItemTable {
    std::vector<DataSpec *> order[kCategoryCount];
    std::unordered_map<symbol *, DataSpec *> exact[kCategoryCount];
    std::unordered_map<std::string, std::vector<DataSpec *>> folded;
    std::unordered_map<DataSpec *, int> category;
};

struct SearchSlot {
    ProjectRecord *owner;
    symbol *path;
    int16_t folder;
    char recursive;
    char enabled;
    char self;
    char includeincollective;
    symbol *label;
    dictionary *saved;
};

struct ProjectRecord {
    object ob;
    symbol *name;
    int16_t folder;
    uint64_t creationdate;
    uint64_t modificationdate;
    std::vector<SearchSlot *> *slots;
    t_pathcache_fast *cache;
    char cachestale;
    object *viewbox;
    ItemTable *items;
    object *windowpatcher;
    char preferlocal;
    char autoorganize;
    char savedautoorganize;
    char hideprojectwindow;
    char showdependencies;
    char autolocalize;
    qlong openpatchers;
    object *watchers[6];
    char noopen;
    object *inspector;
    double rect[4];
    object *detailtext;
    object *detailseparator;
    char detailsvisible;
    DataSpec *cachedselection;
    qelem *update;
    object *owner;
    int16_t ownervol;
    uint32_t devtype;
    symbol *browsertext;
    char nodatabase;
    qlong pluginvol;
    char readonly;
    char freeing;
    qlong devpathtype;
    symbol *devpath;
    int16_t devfolder;
    qlong sortmode;
    char viewmode;
    object *watchedview;
    // Writing the project file back after a change: whether this project
    // writes its file at all (opened from one, not a device nor a clone),
    // and whether a write is already waiting.
    char writesfile;
    char writepending;
    char loading;
    // The organising passes run so far: a burst of changes on disk must
    // cost a few passes, never one per file.
    qlong organizepasses;
    // While a consolidation closes the item patchers, their going does not
    // free the project.
    char consolidating;
};

} // namespace qor::project
