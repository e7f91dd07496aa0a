/*
** core/messaging/dispatch_wug.cpp
** The video module's entry points, found as methods of the object bound to
** "plivet". Until the module is loaded its objects dispatch as old-style
** objects.
*/
#include "core/messaging/dispatch.h"
#include "qor/message.h"
#include "qor/symbol.h"

#include <atomic>

namespace qor {
namespace {

// Order matters here: g_entries is filled by the same index and the accessors below read fixed
// slots, from 0 for wug_object_method to 3 for wug_obex_wugob_get, so moving a name changes what
// they return.
const char *const kEntryNames[] = {"exp_wug_object_method",
                                   "exp_wug_object_getmethod",
                                   "exp_wug_object_findregistered",
                                   "exp_qor_wug_obex_wugob_get",
                                   "exp_qor_wug_method_is_attr",
                                   "exp_qor_wug_method_is_undocumented",
                                   "exp_qor_wug_method_is_groupreference",
                                   "exp_qor_wug_obex_attrlist_get",
                                   "exp_wug_mop_ioproc_tosym",
                                   "exp_qor_wug_classex_get",
                                   "exp_qor_defer_method",
                                   "exp_qor_wug_usurp_method"};
constexpr size_t kEntries = sizeof kEntryNames / sizeof kEntryNames[0];

// Slots stay null until obex_wug_init has returned 1, so callers run that first, as
// object_method_imp does.
method g_entries[kEntries] = {};
std::atomic<bool> g_bound{false};

} // namespace

WugObjectMethod wug_object_method() { return function_cast<WugObjectMethod>(g_entries[0]); }

WugObjectGetmethod wug_object_getmethod() {
    return function_cast<WugObjectGetmethod>(g_entries[1]);
}

// Hands out the static table itself, which the caller must not free; count must not be null.
const char *const *wug_entry_names(size_t *count) {
    *count = kEntries;
    return kEntryNames;
}

WugFindRegistered wug_findregistered() { return function_cast<WugFindRegistered>(g_entries[2]); }

WugObexWugobGet wug_obex_wugob_get() { return function_cast<WugObexWugobGet>(g_entries[3]); }

} // namespace qor

using namespace qor;

extern "C" {

// A failed attempt returns 0 and caches nothing, so a later call searches again.
qlong obex_wug_init(void) {
    if (g_bound.load(std::memory_order_acquire))
        return 1;
    auto module = reinterpret_cast<object *>(gensym("plivet")->thing);
    if (!module)
        return 0;
    // Collecting into a local array first means one missing method leaves g_entries untouched, not
    // half filled.
    method found[kEntries];
    for (size_t i = 0; i < kEntries; i++)
        if (!(found[i] = zgetfn(module, gensym(kEntryNames[i]))))
            return 0;
    for (size_t i = 0; i < kEntries; i++)
        g_entries[i] = found[i];
    // Stored last, with release order: a thread whose acquire load above sees true also sees the
    // entries written before it.
    g_bound.store(true, std::memory_order_release);
    return 1;
}

} // extern "C"
