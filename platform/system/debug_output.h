/*
** platform/system/debug_output.h
** Where text for an attached debugger goes on this platform.
*/
#pragma once

namespace qor::platform {

/* Hands a Pascal string (length byte, then the bytes) to the debugger
   output; on Linux that is standard error, one line per call. */
void debug_output(const unsigned char *pascal);

} // namespace qor::platform
