/*
** files/codecs/codecs_internal.h
** What the compressed-text, digest and signed-text files share: the
** encoded body of compressed text, RSA key application over byte strings,
** and the marker lines.
*/
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qor {

/* The marker lines around the body of compressed patcher text, each 38
   bytes. */
inline constexpr std::string_view kCompressionBegin = "----------begin_qor5_patcher----------";
inline constexpr std::string_view kCompressionEnd = "-----------end_qor5_patcher-----------";

/* The most bytes compressed text takes: their compressed length must fit
   the int that the base-64 form's length is read into. */
inline constexpr size_t kCompressionMaxInput = 0x7F000000;

/* The bytes compressed in the zlib format (level 9, 32 KB window) and put
   in the base-64 text form of memory blocks: the compressed length in
   decimal, ".", then one character per 6 bits. At most
   kCompressionMaxInput bytes. Throws only on memory. */
std::string compression_encode(const char *data, size_t length);

/* True for the characters the encoded body is made of. */
bool compression_isbodychar(char c);

/* Decodes an encoded body (only body characters) and inflates it into
   `out`. False when the text is not a well-formed encoding, when the
   compressed data is damaged, cut short or followed by other bytes, or
   when it inflates to more than `limit` bytes (then `too_large`, when
   given, is set and inflating stops there). Throws only on memory. */
bool compression_decode(std::string_view encoded, std::string &out, size_t limit = SIZE_MAX,
                        bool *too_large = nullptr);

/* Applies the key text ("exponent,modulus" in hexadecimal) to the bytes,
   read as a number whose first byte is least significant, and gives the
   result the same way. False when the key is not of that form or has a
   zero part, or the value is zero. Throws only on memory. */
bool rsakey_applytobytes(const char *key, const void *bytes, size_t length, std::string &out);
/* The bytes the key's modulus takes, or 0 when the key is not usable. */
size_t rsakey_modulussize(const char *key);

/* The 32 lower-case hexadecimal digits of the MD5 digest of the bytes. */
std::string md5_hex(const void *bytes, size_t length);

} // namespace qor
