/*
** files/watch/watch_hooks.cpp
** The small file services' hook table, empty until a higher folder fills it.
*/
#include "files/watch/watch_hooks.h"

namespace qor {

namespace {
constinit WatchHooks s_watch_hooks{};
}

WatchHooks &watch_hooks() { return s_watch_hooks; }

} // namespace qor
