/*
** patcher/clipboard/clipboard_hooks.cpp
** The table through which the clipboard reaches the folders above it;
** constant-initialised, so it is complete before any folder fills it.
*/
#include "patcher/clipboard/clipboard_hooks.h"

namespace qor {
namespace {

constinit ClipboardHooks g_hooks = {};

} // namespace

ClipboardHooks &clipboard_hooks() { return g_hooks; }

} // namespace qor
