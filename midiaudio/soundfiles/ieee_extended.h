/*
** midiaudio/soundfiles/ieee_extended.h
** The 80-bit IEEE extended float as AIFF stores its sample rate, read
** back into a double (the writing half is double_to_ieee_80).
*/
#pragma once

namespace qor::sndfile {

// Ten big-endian bytes: sign and 15-bit exponent, then a 64-bit mantissa
// with its integer bit. An exponent of all ones (infinity, not a number)
// reads as +-1, so that no caller has to guard against them.
double ieee_80_to_double(const unsigned char *bytes);

} // namespace qor::sndfile
