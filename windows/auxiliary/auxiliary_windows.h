/*
** windows/auxiliary/auxiliary_windows.h
** What the folder's entries file reaches of the auxiliary windows: their
** classes, made with the document window's, and the services they hand
** down to lower folders.
*/
#pragma once

namespace qor {

/* The window classes views make by name besides "jwind": "livewind" and
   "jpatcherholder"; each is registered once. */
void auxiliary_windows_initclass();
/* The application's "about" shows the About window. */
void auxiliary_windows_install_hooks();

} // namespace qor
