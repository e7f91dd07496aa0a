/*
** projects/packages/package_install.h
** What installing, removing and the pending-operations file share inside
** this folder: native paths of package folders, the checks a package name
** passes before it names a folder, and the operations put off until the
** next start. Main thread only.
*/
#pragma once

#include "qor/types.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qor::packages {

// A package name becomes a folder name that is deleted, made, renamed and
// archived: it must name one entry inside the installation folder.
bool valid_package_name(const std::string &name);
// A file name inside one folder: no separator, not "." or "..".
bool plain_file_name(const std::string &name);

// The native absolute form of a folder's path id (no trailing "/"), or ""
// when it has none.
std::string native_folder(int16_t folder);

// Seconds since 1904 in UTC, the form "installdate" is kept in.
uint64_t seconds_since_1904();
// Whether anything inside the folder changed more than five seconds after
// the install date; the first such item is posted.
bool folder_modified(const std::string &folder, uint64_t installdate);

// Makes room for a package of that name in the installation folder: the
// folder this installer put there unchanged is deleted, any other folder
// is archived into "Packages (removed)" (or moved to the desktop when that
// fails) and then deleted, and a file is deleted. False when something
// stays in the way.
bool set_aside(const std::string &installation, const std::string &name);

// Removes the package from the table: its enable state forgotten, its
// folders off the search path, its name in the removed set.
void remove_from_table(symbol *name);

// The pending-operations file "packages_install.json" in the folder
// "packages_install" of the preference folder.
struct Pending {
    std::vector<std::string> install, remove;
};
// The folder (made when asked), or 0.
int16_t pending_folder(bool create);
Pending pending_read(int16_t folder);
qerr pending_write(int16_t folder, const Pending &pending);

} // namespace qor::packages
