/*
** platform/processes/editor_launch.h
** Opening a file in the external editor the user chose: the editor is a
** plain program name, found on PATH, or a full path, and is started with
** the argument vector [editor, file] through posix_spawnp, never through
** a shell, so no character of either name can run anything else.
*/
#pragma once

#include <string>

namespace qor::platform {

enum EditorResult {
    EDITOR_STARTED = 0,
    EDITOR_BAD_NAME = -1,     // neither a plain program name nor a full path
    EDITOR_BAD_FILE = -2,     // not a full path, or one holding control characters
    EDITOR_SPAWN_FAILED = -3, // no such program, or it could not be started
};

/* Whether the editor may be started: a plain program name (letters,
   digits, ".", "_", "+", "-", not starting with "-" or ".") or a full path
   without control characters. */
bool editor_name_allowed(const std::string &editor);

/* Starts the editor on the file and does not wait for it (the child is
   reaped in the background); EDITOR_STARTED or why not. */
EditorResult editor_launch(const std::string &editor, const std::string &file);

} // namespace qor::platform
