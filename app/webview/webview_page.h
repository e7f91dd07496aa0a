/*
** app/webview/webview_page.h
** The helper's one page view: a WebKitGTK view in a GtkPlug embedded in
** the program's host window, reporting its page events to the program and
** carrying out what the program asks.
*/
#pragma once

#include "platform/webview/webview_protocol.h"

#include <functional>

namespace qor::webview {

/* Sends one message to the program; false once the program is gone. */
using Send = std::function<bool(const qor::platform::WebviewMessage &)>;

/* Makes the view inside a plug of host window `host` (a toplevel window
   when `host` is 0), shows it and reports "ready". False when GTK could
   not make it. */
bool page_open(unsigned long host, Send send);

/* One message from the program. */
void page_handle(const qor::platform::WebviewMessage &message);

} // namespace qor::webview
