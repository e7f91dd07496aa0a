/*
** platform/webview/program_url_text.h
** The text of a program URL ("qor:..." or "qormessage:...") as the page
** view hands it on: the part after the scheme's colon with its percent
** escapes replaced, except an escaped "/", which stays escaped so that it
** does not split the text into parts later. The helper builds this file.
*/
#pragma once

#include <string>
#include <string_view>

namespace qor::platform {

/* The program URL schemes; -1 when `url` starts with neither, else 0 for
   "qor:" and 1 for "qormessage:", with the text after the colon in `rest`. */
int program_url_kind(std::string_view url, std::string_view *rest);

/* `text` with each "%hh" replaced by its byte, except "%2F" and "%2f"; a
   "%" not followed by two hex digits stays as it is. */
std::string program_url_unescape(std::string_view text);

} // namespace qor::platform
