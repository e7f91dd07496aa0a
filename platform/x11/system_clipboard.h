/*
** platform/x11/system_clipboard.h
** The system clipboard: UTF-8 text through the UI library's clipboard,
** images read from the X11 CLIPBOARD selection's "image/png" target, and a
** change counter raised whenever the selection's owner changes or text is
** put. Without an X display, or while the environment variable
** QOR_PRIVATE_CLIPBOARD is set to other than 0, the text lives in this
** process alone and no image is ever present. Main thread only.
*/
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qor::platform {

/* The clipboard text as UTF-8; empty when the clipboard holds no text. */
std::string clipboard_text();
/* Puts length bytes of UTF-8 text on the clipboard and raises the counter. */
void clipboard_settext(const char *text, size_t length);
/* True when the clipboard offers an image; reads no image data. */
bool clipboard_hasimage();
/* The PNG bytes the clipboard offers; empty when it offers none. */
std::vector<uint8_t> clipboard_png();
/* The change counter: equal answers mean the clipboard did not change. */
int64_t clipboard_changecount();
/* How many times the clipboard's text or image has been read so far, for
   callers that promise not to read it. */
int64_t clipboard_reads();

} // namespace qor::platform
