/*
** platform/files/user_folders.h
** Where the user's folders are on this platform: the home folder, the
** configuration folder that stands for Application Support, the XDG data
** folders and the XDG user folders (desktop, documents). Read from the environment on every
** call, so a changed $HOME is seen at once.
*/
#pragma once

#include <string>
#include <vector>

namespace qor::platform {

/* $HOME when it is a full name, else the password entry's; empty when
   neither is known. */
std::string home_folder();

/* $XDG_CONFIG_HOME when it is a full name, else ~/.config; empty without
   a home folder. */
std::string config_folder();

/* $XDG_DATA_HOME when it is a full name, else ~/.local/share; empty
   without a home folder. */
std::string data_folder();

/* The full names listed in $XDG_DATA_DIRS, in order; /usr/local/share and
   /usr/share when it lists none. */
std::vector<std::string> data_dirs();

/* The folder the user-dirs file names for the key ("XDG_DESKTOP_DIR"),
   else the fallback inside the home folder; empty without a home. */
std::string user_dir(const char *key, const char *fallback);

} // namespace qor::platform
