/*
** projects/packages/package_table.h
** The package table inside this folder: one information record per
** package name, the roots it is scanned from, and what the queries,
** enabling and the watcher need of it. Main thread only.
*/
#pragma once

#include "qor/dictionary.h"
#include "qor/types.h"

#include <string>
#include <utility>
#include <vector>

namespace qor::packages {

// Domains: where a copy of a package was found.
enum : qlong {
    kDomainNone = 0,       // known only from the interface translation
    kDomainBase = 1,       // a base package in a package root
    kDomainInstalled = 4,  // the installation folder, the only removable kind
    kDomainLikeInstalled = 16,
    kDomainRoot = 32,      // any other package in a package root
};

// The place a record came from when it is added.
enum class Place { none, primary, second, installation };

struct Package {
    symbol *name = nullptr;
    dictionary *info = nullptr; // owned
    int16_t folder = 0;         // 0: no folder
    bool enabled = true;        // the record's "enable", kept at hand for the queries
    // The folders directly inside the package folder, read once per
    // build, so that the queries never touch the disk.
    std::vector<std::pair<std::string, int16_t>> subfolders;
};

// The table in name order (ignoring case); empty in safe mode.
std::vector<Package> &table();
Package *find(symbol *name);
Package *find_ignoring_case(const char *name);
bool table_built();

// The roots, set up once on first use.
void initpaths();
int16_t primary_root();
int16_t second_root();
int16_t installation_root(bool create);
// Roots given instead of the well-known ones (the benchmarks' folders).
void use_roots(int16_t primary, int16_t second, int16_t installation);
// The roots in scan order, zero-terminated in spirit: no zero entries.
std::vector<int16_t> roots();

qlong domain_of(const char *name, Place place);
bool is_base_name(const char *name);
symbol *logical_name(symbol *name);
bool enabled(const Package &p);
// The names removed since start; builds leave them out.
void remember_removed(symbol *name);
void forget_removed(symbol *name);
// Takes the record out of the table, leaving everything else as it is.
void drop(symbol *name);

// A record's string or symbol entry (null when missing), and its number.
const char *text_of(dictionary *d, const char *key);
qlong long_of(dictionary *d, const char *key, qlong def);

// The sub-folder names that go on the search path, in order.
const std::vector<const char *> &search_folder_names();

// Reads "package-info.json" of a folder; null when missing or unreadable.
dictionary *read_info(int16_t folder);

// Enable state and active domain from the package preferences.
qlong preference_enable(symbol *name);
qlong preference_domain(symbol *name);

// The watcher of the roots and the rebuild it triggers.
void watcher_start();
void watcher_stop();
void watcher_add(int16_t root);
void notify_manager();

// The class "packages" and its one instance, made with the roots.
void object_register();
object *instance();
std::vector<int16_t> subpaths(const char *name, qlong flags);

// Builds the table and the package part of the search path.
void build();
void settranslation(const char *name, int16_t folder);
void reset_table();
void reset_preferences();

// Forgets the table, the roots, the translation records, the removed set
// and the preferences: the state of a fresh process, for the tests.
void reset();

} // namespace qor::packages
