/*
** apilink/framework_link.h
** The API framework link: the framework found at early start-up, handed
** the address of the program's function of each slot's name, group by
** group (apilink/slots.def), and unloaded as the last step of shut-down.
*/
#pragma once

#include "platform/processes/framework_bundle.h"

#include <cstddef>

extern "C" {

/* The framework's bundle name in either frameworks folder. */
#define QOR_API_FRAMEWORK "QorAPI.framework"

/* The bundle of that name in the program's own frameworks folder, else in
   the system-wide one when the program's holds none; null when neither
   holds it. Nothing is loaded. */
qor::platform::Bundle *machoglue_get(const char *frameworkname);

/* The 32 groups, each handing over its slots in the list's order. */
#define QOR_GROUP(number, name, count) void machoglue_link##number##_##name(void);
#define QOR_SLOT(name)
#define QOR_SLOT_AGAIN(name)
#define QOR_GROUP_END(number, name)
#include "apilink/slots.def"
#undef QOR_GROUP
#undef QOR_SLOT
#undef QOR_SLOT_AGAIN
#undef QOR_GROUP_END

} // extern "C"

namespace qor {

/* What a slot hands over: the program's function, whatever its type. */
using FrameworkFunction = void (*)(void);

/* One slot: the framework's setter "fset_<name>" (the name's length
   given) called with the function, when the framework offers it; skipped
   silently otherwise. */
void framework_link_slot(const char *name, size_t length, FrameworkFunction function);

/* The framework found by the last link (null when none was), kept until
   it is unlinked. */
const platform::Bundle *framework_handle();

} // namespace qor
