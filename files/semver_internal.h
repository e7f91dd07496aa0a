/*
** files/semver_internal.h
** The steps of reading a semantic version that the file layer's tests
** reach: cutting a text at a separator, and the dotted numbers.
*/
#pragma once

#include "qor/semver.h"

#include <string_view>

namespace qor {

/* Cuts the text at the first separator: the text keeps what came before
   it, the slice gets what follows. False (both untouched) without one. */
bool parse_slice(std::string_view &text, char separator, std::string_view &slice);

/* The dotted numbers of a version (no "-" or "+" part): major, minor and
   patch, a fourth number checked but not kept and later ones not looked
   at; missing ones stay as they were. False for a piece that is no number
   of at most 50 digits fitting 32 bits. */
bool semver_parse_version(std::string_view text, semver &v);

} // namespace qor
