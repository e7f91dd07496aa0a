// What a host hands a device's parameter hub to restore: the input goes
// whole to "restoreparamsfromjson" and "restoreremotesfromjson" (as text,
// ending at its first zero byte) and to "setblob" (as exactly its bytes,
// in a buffer of that size, both outside and inside a restore). The
// device holds parameters of every type and visibility and a remote.
// Nothing may crash or read past the bytes; inside a restore "getblob"
// must answer the bytes "setblob" was given, and every restore must end
// idle.
#include "tests/parameters/host_devices.h"

#include "fuzz/fuzz_hub_device.h"
#include "fuzz/fuzz_registry.h"
#include "parameters/hub/parameter_hub_record.h"
#include "parameters/hub/patcher_parameters.h"
#include "support/boot.h"

#include "qor/message.h"
#include "qor/sysmem.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace {

using qor::fuzz::check;
using qor::fuzz::make_patcher;
using qor::fuzz::parameter;

template <class... A> qlong call(object *hub, const char *message, A... args) {
    method m = zgetfn(hub, gensym(message));
    check(m != nullptr);
    return reinterpret_cast<qlong>(reinterpret_cast<void *(*)(object *, A...)>(m)(hub, args...));
}

void idle(object *hub) {
    param_hub *x = qor::hub_record(hub);
    check(!x->restore && !x->applying && !x->savedblob);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    qor::fuzz::boot_with_patchers();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    object *patcher = make_patcher();
    qor::test::host::make_device(patcher, "liveowner");
    parameter(patcher, "gain", PARAM_TYPE_FLOAT, 0, 1);
    parameter(patcher, "steps", PARAM_TYPE_INT, 1, 1);
    parameter(patcher, "mode", PARAM_TYPE_ENUM, 1, 2);
    parameter(patcher, "hidden", PARAM_TYPE_FLOAT, 2, 2);
    parameter(patcher, "blob", PARAM_TYPE_BLOB, 0, 3);
    parameter(patcher, "file", PARAM_TYPE_FILE, 0, 3);
    auto *remote = qor::test::host::make_remote(patcher, patcher, "remote", 2);
    object *hub = parameter_get_hub_for_patcher(patcher, 0);
    check(hub != nullptr);
    object_method(hub, gensym("gather"), qlong{0});
    object_method(hub, gensym("swap"));

    const std::string text(reinterpret_cast<const char *>(data), size);
    const qlong parsed = call(hub, "restoreparamsfromjson", text.c_str());
    check(parsed == 0 || parsed == -1);
    idle(hub);
    const qlong remotes = call(hub, "restoreremotesfromjson", text.c_str());
    check(remotes == 0 || remotes == -1);

    // Exactly the host's bytes: nothing past them is readable.
    std::unique_ptr<char[]> bytes(new char[size ? size : 1]);
    if (size)
        std::memcpy(bytes.get(), data, size);
    check(call(hub, "setblob", static_cast<const char *>(bytes.get()), qlong(size)) == 0);
    call(hub, "beginrestore", nullptr);
    call(hub, "setblob", static_cast<const char *>(bytes.get()), qlong(size));
    void *out = nullptr;
    qlong length = -1;
    const qlong got = call(hub, "getblob", &out, &length);
    if (size > 0) {
        check(got == 0 && length == qlong(size));
        check(std::memcmp(out, data, size) == 0);
    }
    call(hub, "endrestore");
    idle(hub);
    call(hub, "getblob", &out, &length);

    qor::test::host::free_remote(patcher, remote);
    object_free(patcher);
    return 0;
}
