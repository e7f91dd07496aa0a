/*
** platform/processes/framework_bundle.cpp
** Frameworks on this platform: where they are looked for, which of their
** files must pass the rules of external objects, and the dynamic loader.
*/
#include "platform/processes/framework_bundle.h"

#include "platform/processes/external_library.h"
#include "platform/system/os_facts.h"

#include <cstdio>
#include <dlfcn.h>
#include <filesystem>
#include <vector>

namespace qor::platform {
namespace {

// The system's own prefix, owned by root: a framework installed for every
// user of the machine lives under it.
constexpr char kSystemPrefix[] = "/usr";
constexpr char kInstalledFolder[] = "lib/qor/Frameworks";

FrameworkFolders replaced;

std::string bundle_stem(const std::string &bundle) {
    const std::string leaf = std::filesystem::path(bundle).filename().string();
    const auto dot = leaf.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? leaf : leaf.substr(0, dot);
}

// Every item from the frameworks folder down to the executable, so that
// no one but the user or root can have put the code or swapped a folder
// on its way. The first refused item is reported by path.
ExternalRefusal check_bundle(const std::string &bundle, const std::string &file,
                             std::string &refused) {
    const std::filesystem::path root(bundle);
    const std::vector<std::string> folders = {root.parent_path().string(), bundle,
                                              (root / "Contents").string(),
                                              (root / "Contents" / "Linux").string()};
    for (const std::string &folder : folders)
        if (ExternalRefusal r = external_check_item(folder, false); r != ExternalRefusal::none) {
            refused = folder;
            return r;
        }
    if (ExternalRefusal r = external_check_item(file, true); r != ExternalRefusal::none) {
        refused = file;
        return r;
    }
    for (const std::string &item : {bundle, file})
        if (external_quarantined(item)) {
            refused = item;
            return ExternalRefusal::quarantined;
        }
    return ExternalRefusal::none;
}

} // namespace

std::string frameworks_folder() {
    if (!replaced.private_folder.empty())
        return replaced.private_folder;
    const std::filesystem::path exe(executable_path());
    const std::filesystem::path beside = exe.parent_path() / "Frameworks";
    if (is_folder(beside.string()))
        return beside.string();
    return (exe.parent_path().parent_path() / kInstalledFolder).lexically_normal().string();
}

std::string system_frameworks_folder() {
    if (!replaced.system_folder.empty())
        return replaced.system_folder;
    return (std::filesystem::path(kSystemPrefix) / kInstalledFolder).string();
}

FrameworkFolders frameworks_set_folders(const FrameworkFolders &folders) {
    FrameworkFolders previous = replaced;
    replaced = folders;
    return previous;
}

Bundle *bundle_create(const std::string &folder, const char *name) {
    if (!name || !*name || folder.empty() || folder.front() != '/')
        return nullptr;
    const std::string path = (std::filesystem::path(folder) / name).string();
    if (!is_folder(path))
        return nullptr;
    return new Bundle{path, nullptr};
}

std::string bundle_executable(const std::string &bundle) {
    return (std::filesystem::path(bundle) / "Contents" / "Linux" / (bundle_stem(bundle) + ".so"))
        .string();
}

bool bundle_load_executable(Bundle *bundle) {
    if (!bundle)
        return false;
    if (bundle->library)
        return true;
    const std::string file = bundle_executable(bundle->path);
    std::string refused;
    const ExternalRefusal refusal = check_bundle(bundle->path, file, refused);
    if (refusal == ExternalRefusal::missing)
        return false;
    if (refusal != ExternalRefusal::none) {
        std::fprintf(stderr, "%s: not loaded: %s %s\n", bundle->path.c_str(), refused.c_str(),
                     external_refusal_text(refusal));
        return false;
    }
    ::dlerror();
    bundle->library = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    return bundle->library != nullptr;
}

void *bundle_function(const Bundle *bundle, const char *name) {
    if (!bundle || !bundle->library || !name)
        return nullptr;
    return ::dlsym(bundle->library, name);
}

void bundle_release(Bundle *bundle) {
    if (!bundle)
        return;
    if (bundle->library)
        ::dlclose(bundle->library);
    delete bundle;
}

} // namespace qor::platform
