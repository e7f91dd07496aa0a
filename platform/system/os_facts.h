/*
** platform/system/os_facts.h
** Facts about the running process and machine as this platform tells
** them: the executable's location, the kernel's identification, the
** process's arguments.
*/
#pragma once

#include <string>
#include <vector>

namespace qor::platform {

/* Full path of the running executable; empty when it cannot be read. */
std::string executable_path();

/* The kernel's release text and the machine's hardware name. */
struct KernelIdentity {
    std::string release; /* e.g. "6.1.0-18-amd64" */
    std::string machine; /* e.g. "x86_64" */
};
KernelIdentity kernel_identity();

/* The numbers at the start of a release text ("6.1.0-18" gives 6, 1, 0);
   false, all 0, when it does not begin with a number. */
bool parse_release(const std::string &release, long &major, long &minor, long &bugfix);

/* The process's arguments as it was started, the program first. */
std::vector<std::string> process_arguments();

/* The short name the process was started under. */
std::string process_name();

std::string host_name();
long processor_count();
long long physical_memory();

} // namespace qor::platform
