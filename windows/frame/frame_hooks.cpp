/*
** windows/frame/frame_hooks.cpp
** The one table of the frame's hooks, empty until the folders above fill
** it.
*/
#include "windows/frame/frame_hooks.h"

namespace qor {

namespace {
constinit FrameHooks hooks{};
} // namespace

FrameHooks &frame_hooks() { return hooks; }

} // namespace qor
