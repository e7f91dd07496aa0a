/*
** apilink/framework_groups.cpp
** The link's 32 groups, expanded from the slot list: each group is a
** table of its slots in order, each slot the program's function of
** exactly that name, handed over one by one. Only public headers are
** included here, so a slot whose name no public header declares does not
** build. Tables rather than a call per slot keep the link's code small:
** it runs once, from cold caches.
*/
#include "qor_public_headers.h"

#include <cstddef>
#include <iterator>

// Declared again here rather than through apilink/framework_link.h, which
// would bring names other than the public headers' into this file.
namespace qor {
void framework_link_slot(const char *name, size_t length, void (*function)(void));
}

namespace {

struct SlotEntry {
    const char *name;
    size_t length;
    void (*function)(void);
};

void link_table(const SlotEntry *entries, size_t count) {
    for (size_t i = 0; i < count; i++)
        qor::framework_link_slot(entries[i].name, entries[i].length, entries[i].function);
}

#define QOR_GROUP(number, name, count) const SlotEntry group##number[] = {
#define QOR_SLOT(name) {#name, sizeof #name - 1, reinterpret_cast<void (*)(void)>(&name)},
#define QOR_SLOT_AGAIN(name) QOR_SLOT(name)
#define QOR_GROUP_END(number, name) };
#include "apilink/slots.def"
#undef QOR_GROUP
#undef QOR_SLOT
#undef QOR_SLOT_AGAIN
#undef QOR_GROUP_END

} // namespace

#define QOR_GROUP(number, name, count)                                                             \
    static_assert(std::size(group##number) == count, "group " #number " has " #count " slots");    \
    extern "C" void machoglue_link##number##_##name(void) {                                        \
        link_table(group##number, std::size(group##number));                                       \
    }
// Every setter's name fits the link's 256-byte buffer.
#define QOR_SLOT(name) static_assert(sizeof("fset_" #name) <= 256, #name " is too long");
#define QOR_SLOT_AGAIN(name)
#define QOR_GROUP_END(number, name)
#include "apilink/slots.def"
#undef QOR_GROUP
#undef QOR_SLOT
#undef QOR_SLOT_AGAIN
#undef QOR_GROUP_END
