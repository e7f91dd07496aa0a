/*
** browser/windows/unibrowser.h
** "unibrowser", the documentation browser window class: the window places
** of its three kinds ("docs", "file", "pman") kept as preferences, the
** newest installed copy of each kind's web application found at start-up,
** and what a window object does with its web view. Its constructor makes
** no object, so no such window is ever shown.
*/
#pragma once

#include "qor/types.h"

#include <array>
#include <string>

// Class set-up: the preferences, the style records, the base URLs.
void unibrowser_initclass();
// The package manager at a package (makes nothing, as every "unibrowser").
void unibrowser_showpackage(symbol *package);

namespace qor::browser {

enum UniKind { kUniDocs = 0, kUniFile = 1, kUniPman = 2 };

// A kind's web application folder under "unibrowser".
const char *unibrowser_folder(int kind);

// What the discovery found: the installed versions and the base URLs.
struct UniDiscovery {
    std::array<std::string, 3> versions;
    std::array<std::string, 3> urls;
};

// The installed versions from the installation's "docs" folder (native
// path; empty when there is none) for the program's version text.
std::array<std::string, 3> unibrowser_installedversions(const std::string &docs, const std::string &version);

// Base URLs: the "Updates" folder first (empty: none), then the
// installation's "docs"; a copy is used when it has "index.html" and its
// "info.json" "version" is not older than the installed one.
std::array<std::string, 3> unibrowser_baseurls(const std::string &updates, const std::string &docs,
                                               const std::string &version,
                                               const std::array<std::string, 3> &installed);

// -1, 0 or 1 as dotted version a is older than, equal to or newer than b.
int unibrowser_versioncompare(const std::string &a, const std::string &b);

// "file://" and the path with every byte but letters, digits, "-._~/"
// percent-encoded.
std::string unibrowser_fileurl(const std::string &path);

// The process-wide base URL of a kind, as the class set-up found it.
const std::string &unibrowser_baseurl(int kind);

// Going to a page: the full URL, the page relative to the base, and
// whether the current URL was inside the base already.
struct UniPage {
    std::string full;
    std::string relative;
    bool inside;
};
UniPage unibrowser_page(const std::string &base, const std::string &page, const std::string &current);

} // namespace qor::browser
