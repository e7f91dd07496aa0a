/*
** platform/files/file_manager.h
** Showing a file in the desktop's file manager: the file manager's
** "ShowItems" over the session bus when one answers, else the folder
** holding the file opened with xdg-open; nothing when neither is there.
*/
#pragma once

#include <string>

namespace qor::platform {

/* The file address of an absolute path, every byte but unreserved ones
   and "/" percent-encoded. */
std::string file_uri(const std::string &path);

/* Shows the file (an absolute native path). 0 when the file manager or
   xdg-open was asked, else non-zero. */
int file_manager_reveal(const std::string &path);

} // namespace qor::platform
