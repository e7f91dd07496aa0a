/*
** core/text/text_hooks.cpp
** The text layer's hook table: empty until the folders above fill it.
*/
#include "core/text/text_hooks.h"

namespace qor {
namespace {

constinit TextHooks g_hooks{};

} // namespace

TextHooks &text_hooks() { return g_hooks; }

} // namespace qor
