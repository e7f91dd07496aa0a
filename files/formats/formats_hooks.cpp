/*
** files/formats/formats_hooks.cpp
** The one table of the drawing services file kinds use; empty until the
** graphics folder loads.
*/
#include "files/formats/formats_hooks.h"

namespace qor {
namespace {

constinit FormatsHooks s_hooks{};

} // namespace

FormatsHooks &formats_hooks() { return s_hooks; }

} // namespace qor
