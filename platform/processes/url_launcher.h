/*
** platform/processes/url_launcher.h
** Opening web pages and documents with the desktop's chosen program:
** only http and https addresses, and file addresses of existing files
** that are not programs, handed to xdg-open as one argument, never
** through a shell. Tests replace the runner.
*/
#pragma once

#include <string>
#include <vector>

namespace qor::platform {

/* Why an address may not be opened; 0 when it may. */
enum UrlRefusal {
    URL_ALLOWED = 0,
    URL_BAD_SCHEME = -1, // neither http, https nor file
    URL_MALFORMED = -2,  // empty, blanks or control characters, no host
    URL_NOT_A_FILE = -3, // a file address naming nothing, or a folder
    URL_EXECUTABLE = -4, // a file address naming a program or launcher
    URL_NO_OPENER = -5,  // xdg-open is not installed
    URL_SPAWN_FAILED = -6,
};

/* Whether the address may be opened; file addresses are checked against
   the file system. */
UrlRefusal url_check(const std::string &url);

/* Runs a program with its argument vector (argv[0] the program's path)
   and does not wait for it; 0, or a UrlRefusal. */
using LaunchRunner = int (*)(void *context, const std::vector<std::string> &argv);
struct LaunchRunnerSlot {
    LaunchRunner run;
    void *context;
};
/* Replaces the runner (null: the real one) and answers the previous. */
LaunchRunnerSlot launcher_setrunner(LaunchRunnerSlot slot);

/* The path of xdg-open found on PATH, or "" when there is none. */
std::string launcher_opener();

/* Opens the address after url_check; 0, or the refusal or runner's
   error. */
int url_launch(const std::string &url);
/* Opens a folder (an absolute native path of an existing folder) in the
   file manager with xdg-open; 0, or an error. */
int folder_launch(const std::string &folder);

} // namespace qor::platform
