/*
** files/paths/path_folders.cpp
** The well-known folders: the application folder, the support folder,
** the user's home, desktop and documents, the user product folder, the
** preferences folder and the application's temporary folder; the boot
** volume's name. Where each lives on this platform is written in
** platform/README.md.
*/
#include "files/paths/path_internal.h"
#include "platform/os_facts.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qor {
namespace {

constexpr const char *kBootVolume = "Qor HD";
constexpr const char *kBundleIdentifier = "org.vantrell.qor";
constexpr const char *kMaker = "Vantrell";

bool is_dir(const std::string &name) {
    struct stat st;
    return !name.empty() && ::stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string home() {
    const char *env = std::getenv("HOME");
    if (env && env[0] == '/')
        return env;
    const struct passwd *pw = ::getpwuid(::getuid());
    return pw && pw->pw_dir ? pw->pw_dir : "";
}

std::string config_home() {
    const char *env = std::getenv("XDG_CONFIG_HOME");
    if (env && env[0] == '/')
        return env;
    const std::string h = home();
    return h.empty() ? "" : h + "/.config";
}

// One entry of the user-dirs file ("XDG_DESKTOP_DIR="$HOME/Desktop""),
// or the fallback under home when the file does not name it.
std::string user_dir(const char *key, const char *fallback) {
    const std::string h = home();
    if (h.empty())
        return "";
    std::ifstream in(config_home() + "/user-dirs.dirs");
    const std::string prefix = std::string(key) + "=\"";
    for (std::string line; std::getline(in, line);) {
        if (line.compare(0, prefix.size(), prefix) != 0 || line.back() != '"')
            continue;
        std::string value = line.substr(prefix.size(), line.size() - prefix.size() - 1);
        if (value.compare(0, 5, "$HOME") == 0)
            value = h + value.substr(5);
        if (!value.empty() && value[0] == '/')
            return value;
    }
    return h + "/" + fallback;
}

std::string app_folder() {
    const std::string exe = platform::executable_path();
    const size_t slash = exe.rfind('/');
    return slash == std::string::npos ? "" : (slash == 0 ? "/" : exe.substr(0, slash));
}

// The last part of the identifier, cut to 19 characters when longer than 20.
std::string temp_suffix() {
    std::string id = kBundleIdentifier;
    const size_t dot = id.rfind('.');
    if (dot != std::string::npos)
        id = id.substr(dot + 1);
    if (id.size() > 20)
        id.resize(19);
    return id.empty() ? "Tumbrelix" : id;
}

std::mutex g_temp_lock;
bool g_temp_emptied = false;
int g_temp_lock_fd = -1;

// Another instance may be using the folder: each holds a shared lock for
// its life, and the folder is emptied only by one that can take it alone.
void empty_temp_once(const std::string &folder) {
    if (g_temp_emptied)
        return;
    g_temp_emptied = true;
    const std::string lock = folder + ".lock";
    g_temp_lock_fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (g_temp_lock_fd < 0)
        return;
    if (::flock(g_temp_lock_fd, LOCK_EX | LOCK_NB) == 0) {
        std::error_code ec;
        // remove_all deletes symbolic links, never what they point to.
        std::filesystem::remove_all(folder, ec);
    }
    ::flock(g_temp_lock_fd, LOCK_SH);
}

} // namespace

std::string path_bootvolume() { return kBootVolume; }

std::string path_bundleidentifier() { return kBundleIdentifier; }

bool path_knownfolder(KnownFolder which, std::string &out) {
    out.clear();
    switch (which) {
    case KnownFolder::App:
        out = app_folder();
        break;
    case KnownFolder::Support: {
        const std::string app = app_folder();
        if (app.empty())
            return false;
        const std::string share = app + "/../share/qor";
        for (const std::string &candidate : {share + "/Q52", share + "/resources", app + "/resources"})
            if (is_dir(candidate)) {
                out = std::filesystem::weakly_canonical(candidate).string();
                return true;
            }
        out = app;
        break;
    }
    case KnownFolder::Home:
        out = home();
        break;
    case KnownFolder::Desktop:
        out = user_dir("XDG_DESKTOP_DIR", "Desktop");
        break;
    case KnownFolder::Documents:
        out = user_dir("XDG_DOCUMENTS_DIR", "Documents");
        break;
    case KnownFolder::UserProduct: {
        std::string docs = user_dir("XDG_DOCUMENTS_DIR", "Documents");
        const std::string name = platform::executable_path();
        out = docs.empty() || name.empty() ? "" : docs + name.substr(name.rfind('/'));
        break;
    }
    case KnownFolder::Preferences: {
        const std::string config = config_home();
        if (config.empty())
            return false;
        out = config + "/" + kMaker + "/qor/Settings";
        std::error_code ec;
        std::filesystem::create_directories(out, ec);
        break;
    }
    case KnownFolder::Temporary: {
        std::string prefs;
        if (!path_knownfolder(KnownFolder::Preferences, prefs))
            return false;
        out = prefs + "/temp64-" + temp_suffix();
        std::lock_guard<std::mutex> guard(g_temp_lock);
        empty_temp_once(out);
        if (::mkdir(out.c_str(), 0700) != 0 && errno != EEXIST)
            out.clear();
        break;
    }
    }
    if (!is_dir(out)) {
        out.clear();
        return false;
    }
    return true;
}

} // namespace qor

using namespace qor;

namespace {

int16_t known_id(KnownFolder which) {
    std::string native;
    return path_knownfolder(which, native) ? path_idofnative(native) : 0;
}

} // namespace

extern "C" {

int16_t path_getapppath(void) { return known_id(KnownFolder::App); }
int16_t path_getsupportpath(void) { return known_id(KnownFolder::Support); }
int16_t path_userfolder(void) { return known_id(KnownFolder::Home); }
int16_t path_desktopfolder(void) { return known_id(KnownFolder::Desktop); }
int16_t path_userdocfolder(void) { return known_id(KnownFolder::Documents); }
int16_t path_userqorfolder(void) { return known_id(KnownFolder::UserProduct); }
int16_t path_tempfolder(void) { return known_id(KnownFolder::Temporary); }
int16_t path_examplesfolder(void) { return 0; }

} // extern "C"
