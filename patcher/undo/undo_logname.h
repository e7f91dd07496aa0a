/*
** patcher/undo/undo_logname.h
** Names of undo log files: "stack-%d-%.2d-%.2d_%.2d-%.2d-%.2d.log" from
** the local time the log was made, "[n]" before ".log" when that name is
** taken; and the check that a name is such a plain name and nothing else.
*/
#pragma once

#include <cstddef>
#include <ctime>

/* The folder inside the preferences folder that holds the logs. */
#define QOR_EDITORLOGS_FOLDER "EditorLogs"

namespace qor {

/* The n-th candidate name (0: without "[n]") for the time. */
void undolog_name(const std::tm &local, int n, char *out, size_t size);
/* True when the name is exactly a log name of the pattern: no folder,
   no separator, no "..". */
bool undolog_isplainname(const char *name);

} // namespace qor
