/*
** apilink/framework_slots.h
** Functions the API framework receives by slot name that no public
** header exports: outside code reaches them only through the framework.
*/
#pragma once

namespace qor {

using FrameworkFunction = void (*)();

struct FrameworkSlot {
    const char *name;
    FrameworkFunction function;
};

/* The function handed over for the slot name, or null when it is not
   one of these. */
FrameworkFunction framework_slot(const char *name);

} // namespace qor
