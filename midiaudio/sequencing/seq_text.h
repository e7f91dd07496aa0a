/*
** midiaudio/sequencing/seq_text.h
** "seq"'s text sequence format, one message an event:
**     <time in whole ms> <byte> <byte> ... ;
** as message-buffer text (file type "TEXT").
*/
#pragma once

#include "midiaudio/sequencing/jmidifile.h"

#include "qor/binbuf.h"

#include <string>

namespace qor::midi {

/* Adds the events of the buffer to the sequence; false when a message
   lacks its closing semicolon (or does not begin with a time), where
   reading ends: what came before stays. */
bool seq_text_read(binbuf *b, t_jmidifile *into);

/* The events as text, a line each; events without bytes and meta events
   (first byte 255) are left out. */
std::string seq_text_write(t_jmidifile *from);

} // namespace qor::midi
