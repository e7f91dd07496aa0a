/*
** files/json/json_float_text.h
** The text of a float in JSON documents: fifteen fixed decimals with the
** trailing zeros cut, or the shortest exponent form when the fixed text
** would read back as another value.
*/
#pragma once

#include <cstddef>

namespace qor {

/* Room for the fixed text of the largest double, its sign and point. */
constexpr std::size_t kJsonFloatTextMax = 400;

/* Writes the text of a finite value into `text` (at least
   kJsonFloatTextMax bytes, not zero-terminated); answers its length. */
std::size_t json_float_text(double value, char *text);

} // namespace qor
