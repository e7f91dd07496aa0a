/*
** platform/processes/relaunch.h
** Starting the program again once this process has ended: a small helper
** program, "qor-relaunch", built and installed beside the executable,
** waits for the process to end and then starts the executable again with
** the arguments it was given.
*/
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace qor::platform {

/* The helper's name, beside the executable. */
constexpr const char *relaunch_helper_name = "qor-relaunch";

/* The helper's full name beside the running executable; empty when the
   executable's location cannot be read. */
std::string relaunch_helper_path();

/* The helper's argument vector: the helper, the executable to start, the
   id of the process to wait for, then the executable's arguments. */
std::vector<std::string> relaunch_arguments(const std::string &helper,
                                            const std::string &executable, pid_t pid,
                                            const std::vector<std::string> &arguments);

/* Starts the helper at that full name, to start the executable again with
   the arguments once process pid has ended: the helper's process id, or
   -1 when the helper is not an executable file or cannot be started. */
pid_t relaunch_spawn(const std::string &helper, const std::string &executable, pid_t pid,
                     const std::vector<std::string> &arguments);
/* The same: 0 when started, else -1. */
int relaunch_start(const std::string &helper, const std::string &executable, pid_t pid,
                   const std::vector<std::string> &arguments);

} // namespace qor::platform
