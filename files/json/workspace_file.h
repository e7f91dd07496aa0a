/*
** files/json/workspace_file.h
** The workspace on disk: its data as a JSON file in the preferences
** folder, and a mark of the running session that a clean quit removes,
** so that the next start-up knows whether there is work to recover.
*/
#pragma once

#include "qor/dictionary.h"

namespace qor {

/* The names in the preferences folder. */
constexpr const char *kWorkspaceFileName = "qorworkspace.json";
constexpr const char *kWorkspaceSessionMark = "qorworkspace.session";

/* Writes the data whole (a reader sees the old file or the new one). 0,
   or the error of the step that failed. */
qerr workspace_file_write(dictionary *d);
/* Removes the session's mark. */
void workspace_file_endsession();
/* Start-up: reads the data back into the global workspace, sets its
   restore flag when the last session left its mark, and marks this one.
   A file that cannot be read is posted and kept aside under another name;
   the workspace then starts empty. */
void workspace_file_startup();

} // namespace qor
