/*
** platform/processes/external_library.cpp
** External objects on this platform: where the shared object of a ".wqo"
** lies, whether it may be loaded, and loading it with the dynamic loader.
*/
#include "platform/processes/external_library.h"

#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace qor::platform {
namespace {

constexpr char kSuffix[] = ".wqo";

// Browsers mark what they download with its origin; the program's own
// mark lets a user or a tool quarantine a file explicitly.
constexpr const char *kDownloadMarks[] = {"user.xdg.origin.url", "user.qor.quarantine"};

// The name of the folder without the suffix and the slashes around it.
std::string bundle_stem(const std::string &native) {
    std::string s = native;
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    const auto slash = s.find_last_of('/');
    std::string leaf = slash == std::string::npos ? s : s.substr(slash + 1);
    const size_t k = sizeof kSuffix - 1;
    if (leaf.size() > k && leaf.compare(leaf.size() - k, k, kSuffix) == 0)
        leaf.resize(leaf.size() - k);
    return leaf;
}

} // namespace

bool is_folder(const std::string &native) {
    struct stat st {};
    return ::stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

ExternalRefusal external_check_item(const std::string &native, bool want_regular) {
    struct stat st {};
    if (::stat(native.c_str(), &st) != 0)
        return ExternalRefusal::missing;
    if (want_regular && !S_ISREG(st.st_mode))
        return ExternalRefusal::not_regular;
    if (st.st_uid != ::geteuid() && st.st_uid != 0)
        return ExternalRefusal::owner;
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        return ExternalRefusal::writable;
    return ExternalRefusal::none;
}

const char *external_refusal_text(ExternalRefusal refusal) {
    switch (refusal) {
    case ExternalRefusal::none:
        return "accepted";
    case ExternalRefusal::missing:
        return "not there";
    case ExternalRefusal::not_regular:
        return "not a regular file";
    case ExternalRefusal::owner:
        return "owned by another user";
    case ExternalRefusal::writable:
        return "writable by the group or by others";
    case ExternalRefusal::quarantined:
        return "carries a download mark";
    }
    return "refused";
}

std::string external_executable(const std::string &native) {
    if (!is_folder(native))
        return native;
    std::string file = native;
    if (file.back() != '/')
        file += '/';
    file += "Contents/Linux/" + bundle_stem(native) + ".so";
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 ? file : std::string();
}

std::string external_infofile(const std::string &native, bool &plist) {
    plist = false;
    if (!is_folder(native))
        return {};
    std::string base = native;
    if (base.back() != '/')
        base += '/';
    struct stat st {};
    if (::stat((base + "Contents/Info.plist").c_str(), &st) == 0) {
        plist = true;
        return base + "Contents/Info.plist";
    }
    if (::stat((base + "Contents/Info.json").c_str(), &st) == 0)
        return base + "Contents/Info.json";
    return {};
}

// One listing of the item's attributes answers for every mark; only a
// listing too long for the buffer asks for each mark by name.
bool external_quarantined(const std::string &native) {
    char names[1024];
    const ssize_t length = ::listxattr(native.c_str(), names, sizeof names);
    if (length >= 0) {
        for (const char *name = names; name < names + length; name += std::strlen(name) + 1)
            for (const char *mark : kDownloadMarks)
                if (std::strcmp(name, mark) == 0)
                    return true;
        return false;
    }
    if (errno != ERANGE)
        return false;
    for (const char *mark : kDownloadMarks)
        if (::getxattr(native.c_str(), mark, nullptr, 0) >= 0)
            return true;
    return false;
}

ExternalRefusal external_check(const std::string &native) {
    const std::string file = external_executable(native);
    if (file.empty())
        return ExternalRefusal::missing;
    if (ExternalRefusal r = external_check_item(file, true); r != ExternalRefusal::none)
        return r;
    if (file != native)
        if (ExternalRefusal r = external_check_item(native, false); r != ExternalRefusal::none)
            return r;
    if (external_quarantined(native) || (file != native && external_quarantined(file)))
        return ExternalRefusal::quarantined;
    return ExternalRefusal::none;
}

void *library_open(const std::string &file, std::string &why) {
    ::dlerror();
    void *library = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char *reason = ::dlerror();
        why = reason ? reason : "unknown loader error";
    }
    return library;
}

void *library_function(void *library, const char *name) {
    if (!library || !name)
        return nullptr;
    void *address = ::dlsym(library, name);
    if (!address)
        return nullptr;
    // dlsym also answers names the object only uses, found in the
    // program: the entry must be the object's own.
    Dl_info info{};
    void *own = nullptr;
    if (::dladdr(address, &info) && info.dli_fname) {
        own = ::dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
        if (own)
            ::dlclose(own);
    }
    return own == library ? address : nullptr;
}

} // namespace qor::platform
