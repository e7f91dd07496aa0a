/*
** platform/processes/process_spawn.h
** Starting a program as a child process, without a shell.
*/
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace qor::platform {

/* Forks and runs the executable at path with args (args[0] first) and the
   parent's environment. The child's id, or -1 when the fork failed. A
   child whose exec fails ends at once with status 127. */
pid_t process_spawn(const std::string &path, const std::vector<std::string> &args);

} // namespace qor::platform
