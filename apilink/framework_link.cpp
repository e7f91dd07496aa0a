/*
** apilink/framework_link.cpp
** Linking the API framework: found once, its executable loaded, "abi_set"
** called with 1, then every group in the list's order, one name lookup
** per slot. It all runs on the main thread before any other subsystem
** starts, and unlinking runs after every thread has ended: no lock.
*/
#include "apilink/framework_link.h"

#include "apilink/apilink_entries.h"

#include <algorithm>
#include <cstring>

namespace {

qor::platform::Bundle *framework = nullptr;

// The longest setter name is 53 characters.
constexpr size_t kSetterName = 256;
constexpr char kSetterPrefix[] = "fset_";
constexpr size_t kPrefixLength = sizeof kSetterPrefix - 1;

void link_groups() {
#define QOR_GROUP(number, name, count) machoglue_link##number##_##name();
#define QOR_SLOT(name)
#define QOR_SLOT_AGAIN(name)
#define QOR_GROUP_END(number, name)
#include "apilink/slots.def"
#undef QOR_GROUP
#undef QOR_SLOT
#undef QOR_SLOT_AGAIN
#undef QOR_GROUP_END
}

} // namespace

namespace qor {

void framework_link_slot(const char *name, size_t length, FrameworkFunction function) {
    char setter[kSetterName];
    length = std::min(length, kSetterName - kPrefixLength - 1);
    std::memcpy(setter, kSetterPrefix, kPrefixLength);
    std::memcpy(setter + kPrefixLength, name, length);
    setter[kPrefixLength + length] = '\0';
    using Setter = void (*)(FrameworkFunction);
    if (auto set = reinterpret_cast<Setter>(platform::bundle_function(framework, setter)))
        set(function);
}

const platform::Bundle *framework_handle() { return framework; }

} // namespace qor

extern "C" {

qor::platform::Bundle *machoglue_get(const char *frameworkname) {
    using namespace qor::platform;
    if (Bundle *own = bundle_create(frameworks_folder(), frameworkname))
        return own;
    return bundle_create(system_frameworks_folder(), frameworkname);
}

void machoglue_init(void) {
    framework = machoglue_get(QOR_API_FRAMEWORK);
    if (!framework || !qor::platform::bundle_load_executable(framework))
        return;
    using AbiSet = void (*)(int);
    if (auto abi = reinterpret_cast<AbiSet>(qor::platform::bundle_function(framework, "abi_set")))
        abi(1);
    link_groups();
}

// The handle goes with the bundle, so that a second close finds nothing
// to unload again.
void machoglue_close(void) {
    if (!framework)
        return;
    qor::platform::bundle_release(framework);
    framework = nullptr;
}

} // extern "C"
