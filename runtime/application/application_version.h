/*
** runtime/application/application_version.h
** The one version line the program shows of itself: in the About window
** and in the support information a user copies into a report.
*/
#pragma once

#include <cstddef>

namespace qor {

/* Writes "Version <version> (64-bit <platform>)" into buffer, cut to
   size (at least 1 byte), where <platform> is the word of the system this
   build runs on ("linux"). */
void application_versionline(char *buffer, std::size_t size);

/* The platform word of this build: "linux". */
const char *application_platformword();

} // namespace qor
