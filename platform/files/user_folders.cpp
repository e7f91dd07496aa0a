/*
** platform/files/user_folders.cpp
** The user's folders from $HOME, $XDG_CONFIG_HOME, the XDG data folders
** and the user-dirs file.
*/
#include "platform/files/user_folders.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <pwd.h>
#include <unistd.h>

namespace qor::platform {

std::string home_folder() {
    const char *env = std::getenv("HOME");
    // An unset, empty or relative value falls through to the password entry.
    if (env && env[0] == '/')
        return env;
    const struct passwd *pw = ::getpwuid(::getuid());
    return pw && pw->pw_dir ? pw->pw_dir : "";
}

std::string config_folder() {
    const char *env = std::getenv("XDG_CONFIG_HOME");
    if (env && env[0] == '/')
        return env;
    const std::string home = home_folder();
    // Without this test an empty home would give "/.config", a folder at the root of the file
    // system.
    return home.empty() ? "" : home + "/.config";
}

std::string data_folder() {
    const char *env = std::getenv("XDG_DATA_HOME");
    if (env && env[0] == '/')
        return env;
    const std::string home = home_folder();
    return home.empty() ? "" : home + "/.local/share";
}

// Entries that are not full names are ignored, as the XDG rules ask.
std::vector<std::string> data_dirs() {
    std::vector<std::string> dirs;
    const char *env = std::getenv("XDG_DATA_DIRS");
    const std::string list = env ? env : "";
    size_t start = 0;
    // With "/a::b:/c" the pieces are "/a", "", "b" and "/c", and only "/a" and "/c" are kept. An
    // empty list gives one empty piece, which is dropped.
    while (start <= list.size()) {
        // After the last colon find returns npos; the clamp to the list's size makes start end up
        // past it, which stops the loop.
        const size_t end = std::min(list.find(':', start), list.size());
        const std::string entry = list.substr(start, end - start);
        if (!entry.empty() && entry[0] == '/')
            dirs.push_back(entry);
        start = end + 1;
    }
    if (dirs.empty())
        dirs = {"/usr/local/share", "/usr/share"};
    return dirs;
}

// One entry of the user-dirs file reads XDG_DESKTOP_DIR="$HOME/Desktop".
std::string user_dir(const char *key, const char *fallback) {
    const std::string home = home_folder();
    if (home.empty())
        return "";
    // A file that cannot be opened yields no lines, so the fallback is used.
    std::ifstream in(config_folder() + "/user-dirs.dirs");
    const std::string prefix = std::string(key) + "=\"";
    for (std::string line; std::getline(in, line);) {
        // The prefix test comes first, so back() is never called on an empty line.
        if (line.compare(0, prefix.size(), prefix) != 0 || line.back() != '"')
            continue;
        // For XDG_DESKTOP_DIR="$HOME/Desktop" the prefix is 17 of 31 characters, leaving 13
        // without the closing quote: $HOME/Desktop.
        std::string value = line.substr(prefix.size(), line.size() - prefix.size() - 1);
        if (value.compare(0, 5, "$HOME") == 0)
            value = home + value.substr(5);
        // A value that is still not a full name is passed over, and later lines may still match.
        if (!value.empty() && value[0] == '/')
            return value;
    }
    return home + "/" + fallback;
}

} // namespace qor::platform
