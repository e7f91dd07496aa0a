/*
** platform/processes/framework_bundle.h
** Frameworks as this platform keeps them: a folder "<stem>.framework"
** holding Contents/Linux/<stem>.so, found in the program's own frameworks
** folder or the system-wide one, loaded only when it passes the rules of
** external objects, and unloaded when released.
*/
#pragma once

#include <string>

namespace qor::platform {

/* The two places frameworks are looked for. An empty entry stands for
   the default. */
struct FrameworkFolders {
    std::string private_folder;
    std::string system_folder;
};

/* The program's own frameworks folder: "Frameworks" beside the executable
   when that is a folder (the build tree), else "lib/qor/Frameworks" under
   the prefix the executable is installed in. It may not exist. */
std::string frameworks_folder();

/* The system-wide frameworks folder: "lib/qor/Frameworks" under the
   system's own prefix. */
std::string system_frameworks_folder();

/* Replaces both folders, for tests; returns what was set before. */
FrameworkFolders frameworks_set_folders(const FrameworkFolders &folders);

/* A framework found in a folder, its executable loaded or not. */
struct Bundle {
    std::string path;       /* the "<stem>.framework" folder */
    void *library = nullptr; /* the loaded executable, null until loaded */
};

/* The bundle `name` in `folder` when the folder (an absolute path) holds
   a folder of that name; null otherwise. Nothing is loaded yet. */
Bundle *bundle_create(const std::string &folder, const char *name);

/* Contents/Linux/<stem>.so of a bundle folder "<stem>.<extension>". */
std::string bundle_executable(const std::string &bundle);

/* Loads the executable with every symbol bound now and kept local to it,
   once it and its folders pass the rules of external objects. False when
   it is refused, with one line on standard error saying why, or when it
   is missing or the loader fails, silently. */
bool bundle_load_executable(Bundle *bundle);

/* The address the loaded executable gives for `name`; null when it gives
   none or is not loaded. */
void *bundle_function(const Bundle *bundle, const char *name);

/* Unloads the executable when it was loaded and frees the bundle. */
void bundle_release(Bundle *bundle);

} // namespace qor::platform
