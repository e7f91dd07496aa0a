/*
** platform/processes/process_table.h
** What /proc tells about running processes: their ids, executables and
** whether they run as 64-bit programs.
*/
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace qor::platform {

/* The ids of every process /proc lists, in its order. */
std::vector<pid_t> process_ids();
/* Whether a process of that id exists (ours to signal or not). */
bool process_exists(pid_t pid);
/* The executable's path (/proc/<pid>/exe); empty when it cannot be read. */
std::string process_executable(pid_t pid);
/* The ELF class of the process's executable: 2 for 64-bit, 1 for 32-bit,
   0 when it cannot be read or is not ELF. */
int process_elf_class(pid_t pid);

} // namespace qor::platform
