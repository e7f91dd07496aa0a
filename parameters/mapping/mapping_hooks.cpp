/*
** parameters/mapping/mapping_hooks.cpp
** The MIDI layer's services to mapping, empty until midiaudio/ fills them.
*/
#include "parameters/mapping/mapping_hooks.h"

namespace qor {

namespace {
constinit MappingHooks g_hooks{};
} // namespace

MappingHooks &mapping_hooks() { return g_hooks; }

} // namespace qor
