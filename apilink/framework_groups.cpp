/*
** apilink/framework_groups.cpp
** The link's 32 groups, expanded from the slot list: each slot hands the
** framework the program's function of exactly that name. Only public
** headers are included here, so a slot whose name no public header
** declares does not build.
*/
#include "qor_public_headers.h"

// Declared again here rather than through apilink/framework_link.h, which
// would bring names other than the public headers' into this file.
namespace qor {
void framework_link_slot(const char *name, void (*function)(void));
}

#define QOR_GROUP(number, name, count) extern "C" void machoglue_link##number##_##name(void) {
#define QOR_SLOT(name) qor::framework_link_slot(#name, reinterpret_cast<void (*)(void)>(&name));
#define QOR_SLOT_AGAIN(name) QOR_SLOT(name)
#define QOR_GROUP_END(number, name) }
#include "apilink/slots.def"
#undef QOR_GROUP
#undef QOR_SLOT
#undef QOR_SLOT_AGAIN
#undef QOR_GROUP_END
