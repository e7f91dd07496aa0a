// A host's calls into a device's parameter hub: the input is read as a
// sequence of calls, each a selector byte, an index byte (signed, so
// negative and past-the-count indexes come up), a value byte and a short
// text. The device holds parameters of every type and visibility, a
// stale record, a file parameter and a remote. Nothing may crash, write
// past an output, or answer an index that addresses no record with
// anything but -1 and reset outputs; automation by any index, with any
// time and ramp, and the ticks and gestures around it keep the touched
// arrays' counts within their slots.
#include "tests/parameters/host_devices.h"
#include "tests/patcher/document/light_box.h"

#include "fuzz/fuzz_hub_device.h"
#include "fuzz/fuzz_registry.h"
#include "parameters/hub/param_api_info.h"
#include "parameters/hub/param_hub_automation.h"
#include "parameters/hub/param_hub_internal.h"
#include "parameters/hub/param_touched_array.h"
#include "parameters/hub/patcher_parameters.h"
#include "parameters/record/param_object.h"
#include "support/boot.h"

#include "qor/atomarray.h"
#include "qor/message.h"
#include "qor/sysmem.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using qor::test::host::make_device;
using qor::test::host::make_remote;

using qor::fuzz::check;
using qor::fuzz::make_patcher;
using qor::fuzz::parameter;

// The pattern on both sides of each guarded output, compared after a call to show that the method
// wrote nothing next to the value it was given.
constexpr uint32_t kGuard = 0x5A5A5A5A;

// The device of one input: mixed parameters, a stale one, a remote.
struct Device {
    // Owned by the input's run, which frees the remote first and then the patcher.
    object *patcher;
    object *hub;
    qor::test::host::Remote *remote;
};

// Builds the device in the order the hub needs: parameters and remote first, then the hub is
// fetched, gathers and swaps. Several parameters share an order number (gain and mode have 1,
// steps and stale 0), so ties come up too.
Device make_device_patcher() {
    Device d{make_patcher(), nullptr, nullptr};
    make_device(d.patcher, "qortilde_plugdevice");
    parameter(d.patcher, "gain", PARAM_TYPE_FLOAT, 0, 1);
    param_object *mode = parameter(d.patcher, "mode", PARAM_TYPE_ENUM, 0, 1);
    // One symbol, one integer and one float, so that the enum's names must come out as strings
    // even where the item is a number.
    atom items[3];
    atom_setsym(items, gensym("a"));
    atom_setlong(items + 1, 7);
    atom_setfloat(items + 2, 0.5);
    object_attr_setvalueof(mode, gensym("parameter_enum"), 3, items);
    parameter(d.patcher, "steps", PARAM_TYPE_INT, 0, 0);
    parameter(d.patcher, "hidden", PARAM_TYPE_FLOAT, 1, 2);
    parameter(d.patcher, "stored", PARAM_TYPE_INT, 2, 2);
    parameter(d.patcher, "blob", PARAM_TYPE_BLOB, 0, 3);
    parameter(d.patcher, "file", PARAM_TYPE_FILE, 0, 3);
    param_object *stale = parameter(d.patcher, "stale", PARAM_TYPE_FLOAT, 0, 0);
    // Marked stale after it was registered but before the hub gathers.
    stale->bogus = 1;
    d.remote = make_remote(d.patcher, d.patcher, "remote", -1);
    d.hub = parameter_get_hub_for_patcher(d.patcher, 0);
    check(d.hub != nullptr);
    object_method(d.hub, gensym("gather"), qlong{0});
    object_method(d.hub, gensym("swap"));
    return d;
}

// Finds the method by its message and aborts when the hub has none, so a misspelt message can't
// pass as a test. The function type is built from the argument types as passed, so each caller
// must spell them exactly as the method takes them: qlong{3}, not 3. Integer answers come back as
// a pointer and are cast to qlong by the caller.
template <class... A> void *call(object *hub, const char *message, A... args) {
    method m = zgetfn(hub, gensym(message));
    check(m != nullptr);
    return reinterpret_cast<void *(*)(object *, A...)>(m)(hub, args...);
}

qlong count_of(object *hub) {
    // If the method left this untouched, index_calls would treat every index as addressing no
    // record.
    qlong n = -1;
    call(hub, "getparamcount", &n);
    return n;
}

// An output with a guard on each side. The guards are only compared in intact(), so it has to
// follow the call it is meant to check.
template <class T> struct Guarded {
    uint32_t before = kGuard;
    T value;
    uint32_t after = kGuard;
    void intact() const { check(before == kGuard && after == kGuard); }
};

// An index that addresses no record answers -1 with reset outputs.
void index_calls(object *hub, qlong index, double linear, const char *text) {
    // Taken from the count at this moment, as earlier calls of the same input may have gathered
    // and swapped. With a count of 3, index 2 is valid while 3 and -1 are not.
    const bool valid = index >= 0 && index < count_of(hub);
    auto answer = [&](void *r) {
        const qlong v = reinterpret_cast<qlong>(r);
        check(valid ? v == 0 : v == -1);
    };
    // Outputs start at values no reset would leave ("x", 99, 9), so a method that returns -1
    // without resetting them is caught.
    Guarded<const char *> name{kGuard, "x", kGuard};
    answer(call(hub, "getparamname", index, &name.value));
    name.intact();
    check(valid == (name.value != nullptr));
    answer(call(hub, "getparamshortname", index, &name.value));
    name.intact();
    Guarded<int32_t> type{kGuard, 99, kGuard};
    answer(call(hub, "getparamtype", index, &type.value));
    type.intact();
    check(valid ? type.value >= 0 && type.value <= 2 : type.value == -1);
    Guarded<float> lo{kGuard, 9, kGuard}, hi{kGuard, 9, kGuard};
    answer(call(hub, "getparamvaluerange", index, &lo.value, &hi.value));
    lo.intact();
    hi.intact();
    check(valid || (lo.value == 0 && hi.value == 0));
    answer(call(hub, "getparammodrange", index, &lo.value, &hi.value));
    Guarded<int32_t> mode{kGuard, 99, kGuard};
    answer(call(hub, "getparammodmode", index, &mode.value));
    mode.intact();
    Guarded<int32_t> has{kGuard, 99, kGuard};
    answer(call(hub, "getparamdefault", index, &lo.value, &has.value));
    has.intact();
    check(has.value == (valid ? 1 : 0));
    Guarded<double> current{kGuard, 9, kGuard};
    answer(call(hub, "getparamcurrentvalue", index, &current.value));
    current.intact();
    // The text must be there and fit its size even for an index without a record, so the pointer
    // starts null.
    for (const char *m : {"getparamvaluestring", "getparamvalueeditstring"}) {
        Guarded<const char *> shown{kGuard, nullptr, kGuard};
        answer(call(hub, m, index, &shown.value, linear));
        shown.intact();
        check(shown.value && std::strlen(shown.value) < kParamTextSize);
    }
    for (const char *m : {"getparamenumnames", "getparamenumicons"}) {
        Guarded<const char **> names{kGuard, nullptr, kGuard};
        Guarded<int32_t> n{kGuard, 99, kGuard};
        // The return value is not judged here, only the outputs: the count may be 0 with no array,
        // but a positive count needs an array with every entry set.
        call(hub, m, index, &names.value, &n.value);
        names.intact();
        n.intact();
        check(n.value >= 0 && (n.value == 0 || names.value));
        for (int32_t i = 0; i < n.value; i++)
            check(names.value[i] != nullptr);
    }
    for (const char *m : {"getstringparamvalue", "geteditstringparamvalue"}) {
        Guarded<float> v{kGuard, 9, kGuard};
        answer(call(hub, m, index, &v.value, text));
        v.intact();
    }
    Guarded<float> automation{kGuard, 9, kGuard};
    answer(call(hub, "getparamvalue", index, &automation.value));
    automation.intact();
    // An empty text still has its terminating zero, so text[0] can be read and gives 0. Where char
    // is signed, bytes from 0x80 up give negative states, and the remainder below runs from -4 to
    // 4.
    check(call(hub, "paramautomationstate", index, qlong(text[0]), qlong(linear > 0)) == nullptr);
    check(call(hub, "assignment_changed", index, qlong(text[0] % 5), text) == nullptr);
}

void name_calls(object *hub, const char *text, double value) {
    symbol *name = gensym(text);
    object *found = nullptr;
    call(hub, "getnamedparameter", name, &found);
    check(!found || param_object_is(found));
    call(hub, "setparamvaluebyname", name, value);
    double out = 0;
    call(hub, "getparamvaluebyname", name, &out);
    qlong n = 0;
    atom *atoms = nullptr;
    call(hub, "getparaminfobyname", name, &n, &atoms);
    // Either nothing is known of the name or exactly six atoms describe it; the array is the
    // caller's to free.
    check(n == 0 || n == 6);
    if (atoms)
        sysmem_freeptr(atoms);
    param_api_info info{};
    const qlong known = reinterpret_cast<qlong>(call(hub, "api_verify_paramname", name));
    // The two calls must agree: info is answered with 0 exactly for names the check accepts.
    check(reinterpret_cast<qlong>(call(hub, "api_getinfo", name, &info)) == (known ? 0 : -1));
    call(hub, "api_box_fromparamname", name);
    if (auto *names = static_cast<atomarray *>(call(hub, "api_getparamnames")))
        object_free(names);
}

void file_calls(object *hub, const char *text) {
    // First a reference named by the input, then the device's own "file". Decoding begins on
    // "file" but ends on the input's name, so a clear can arrive with the decode still open.
    call(hub, "openfileref", text, text, text, text);
    call(hub, "openfileref", "file", text, text, text);
    call(hub, "filerefdecode_begin", "file");
    call(hub, "filerefprogress", text, qlong{3});
    qlong mode = 0;
    call(hub, "filerefdecodemode", "file", &mode);
    call(hub, "filerefdecode_end", text);
    call(hub, "clearfileref", "file");
    qlong count = -1;
    call(hub, "getfilerefcount", &count);
    const char *name = nullptr;
    // Empty text asks for index -1; a name must be answered for any index.
    call(hub, "getfilerefname", qlong(text[0]) - 1, &name);
    check(name != nullptr);
}

void state_calls(object *hub, qlong index, uint8_t value) {
    call(hub, "devicestate", qlong(value), qlong(value & 1));
    call(hub, "getdevicestate");
    object **records = nullptr;
    qlong n = 0;
    param_hub_getparamarray(hub, &n, &records);
    // Folds any index into the records: with 5 records, -7 becomes 7 % 5 = 2. Without records it
    // stays null, which also avoids a division by zero. Only the array is freed below, and the
    // chosen record is used after that.
    object *chosen = n > 0 ? records[(index < 0 ? -index : index) % n] : nullptr;
    if (records)
        sysmem_freeptr(records);
    call(hub, "wantsfocus", value & 2 ? chosen : nullptr);
    if (value & 4)
        call(hub, "unselectdevice");
    call(hub, "boxclicked", nullptr);
    qlong remotes = -1;
    call(hub, "getremotecount", &remotes);
    check(remotes >= 0);
    qlong at = 0;
    call(hub, "getremoteindex", gensym("obj-1"), &at);
    call(hub, "resendremotes");
}

void automation_calls(object *hub, qlong index, double linear, uint8_t value) {
    // The value byte is split by bits: the high four give a time of 0 to 2400, the low two a ramp
    // of 0 to 15, bit 2 a tick and bit 3 a gesture. So 0x9E means time 1440, ramp 10, a tick and a
    // gesture.
    const double time = double(value & 0xf0) * 10, ramp = double(value & 3) * 5;
    call(hub, "setautomationvalue", index, linear * 100, time, ramp, 0.0);
    call(hub, "setmodulationvalue", index, linear, time, ramp, 0.0);
    if (value & 4)
        call(hub, "tick");
    if (value & 8) {
        call(hub, "begingesture");
        call(hub, "endgesture");
    }
    // Looked at after every round, since a count past its capacity would mean writes beyond the
    // slots. An array not yet made is null.
    param_hub *x = qor::hub_record(hub);
    for (param_touched_array *a : x->touched)
        check(!a || (a->count >= 0 && a->count <= a->capacity));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    qor::fuzz::boot_with_patchers();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // A new device for each input, so a crash depends on that input's calls alone.
    Device d = make_device_patcher();
    size_t at = 0;
    // A call needs its three leading bytes; the cap of 64 bounds the time one input takes.
    for (int calls = 0; at + 3 <= size && calls < 64; calls++) {
        const uint8_t selector = data[at];
        const qlong index = int8_t(data[at + 1]);
        const uint8_t value = data[at + 2];
        at += 3;
        size_t end = at;
        while (end < size && end - at < 24 && data[end] != 0)
            end++;
        const std::string text(reinterpret_cast<const char *>(data + at), end - at);
        // Steps over the byte that ended the text. The bytes 00 FF 80 67 61 00 give selector 0,
        // index -1, value 128 and text "ga", and the next call starts at offset 6. At the end of
        // the input this lands past size, which ends the loop.
        at = end + 1;
        // From -2 to just under 2, so values outside -1 to 1 come up as well.
        const double linear = (value - 128) / 64.0;
        switch (selector % 7) {
        case 0:
            index_calls(d.hub, index, linear, text.c_str());
            break;
        case 1:
            name_calls(d.hub, text.c_str(), linear);
            break;
        case 2:
            file_calls(d.hub, text.c_str());
            break;
        case 3:
            state_calls(d.hub, index, value);
            break;
        case 4:
            object_notify(d.patcher, gensym(value & 1 ? "pupdate" : "loadbang_start"), nullptr);
            // The swap is optional, so later calls also meet the hub between a notification and
            // its swap.
            if (value & 2)
                call(d.hub, "swap");
            break;
        case 5:
            automation_calls(d.hub, index, linear, value);
            break;
        default:
            call(d.hub, "gather", qlong(value & 1));
            call(d.hub, "swap");
            break;
        }
    }
    // The remote goes first, because freeing it needs the patcher still alive.
    qor::test::host::free_remote(d.patcher, d.remote);
    object_free(d.patcher);
    return 0;
}
