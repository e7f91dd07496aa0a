/*
** files/codecs/compression_limited.h
** Compressed patcher text inflated with a ceiling on what comes out: a
** few kilobytes of outside text may inflate to gigabytes, and a reader
** that only shows the text (the code editor's paste) refuses it instead.
** Internal C++.
*/
#pragma once

#include "qor/types.h"

#include <cstddef>

namespace qor {

enum class CompressedText { inflated, damaged, too_large };

/* As compression_decompressjson, refusing output of more than `limit`
   bytes; the handle changes only when the answer is `inflated`. */
CompressedText compression_decompressjson_limited(const char *text, qlong length, handle h, size_t limit);

} // namespace qor
