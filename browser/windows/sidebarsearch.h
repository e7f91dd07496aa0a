/*
** browser/windows/sidebarsearch.h
** The search panel of a patcher window's drawer: a local search page in a
** web view, served by a script the single search server holder runs, and
** the boxes that carry the script's and the page's messages.
*/
#pragma once

#include "qor/types.h"

#include <string>

// The panel's page and the server's script, found along the search path.
constexpr const char *kSidebarSearchPage = "q52search.client.html";
constexpr const char *kSidebarSearchScript = "q52search.server.js";
constexpr qlong kSidebarSearchDefaultPort = 8080;

// sidebarsearch_server.cpp: the holder "sidebarsearchserver" (nobox).
void sidebarsearchserver_initclass();
// The single holder, made on first use, freed at quit.
object *sidebarsearchserver_getinstance();
// Starts the script unless it runs.
void sidebarsearchserver_start();
// The script box of the holder (tests read and drive it).
object *sidebarsearchserver_script(object *holder);

// searchserverhandler.cpp: the script's outlets reach the holder through it.
void searchserverhandler_initclass();
void searchserverhandler_setholder(object *handler, object *holder);

// searchhandler.cpp: the page's requests.
void searchhandler_initclass();
namespace qor::browser {
// Whether a URL the web view reports is the panel's own page: the same
// file:// URL, any "?" or "#" part aside.
bool searchhandler_isownpage(const std::string &shown, const std::string &own);
// Whether the page may open this name: a plain file name, no folder.
bool searchhandler_plainname(const char *name);
} // namespace qor::browser

// sidebarsearch.cpp: the panel "sidebarsearch" (nobox).
void sidebarsearch_initclass();
// A new panel; its patcher view, whose "owner" is the panel.
object *sidebarsearch_create_and_make_view();
