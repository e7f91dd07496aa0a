/*
** platform/processes/editor_launch.cpp
** posix_spawnp with an argument vector: a plain name is looked up on PATH
** by the C library, a full path is run as it stands. The editor's name
** comes from a preference and the file's from a document, so both are
** checked before anything starts.
*/
#include "platform/processes/editor_launch.h"

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char **environ;

namespace qor::platform {

namespace {

bool has_control(const std::string &text) {
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7f)
            return true;
    return false;
}

bool plain_name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == '.' || c == '_' || c == '+' || c == '-';
}

bool plain_program_name(const std::string &name) {
    if (name.empty() || name[0] == '-' || name[0] == '.')
        return false;
    for (char c : name)
        if (!plain_name_char(c))
            return false;
    return true;
}

void reap_later(pid_t pid) {
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

} // namespace

bool editor_name_allowed(const std::string &editor) {
    if (!editor.empty() && editor[0] == '/')
        return !has_control(editor);
    return plain_program_name(editor);
}

EditorResult editor_launch(const std::string &editor, const std::string &file) {
    if (!editor_name_allowed(editor))
        return EDITOR_BAD_NAME;
    if (file.empty() || file[0] != '/' || has_control(file))
        return EDITOR_BAD_FILE;
    char *argv[] = {const_cast<char *>(editor.c_str()), const_cast<char *>(file.c_str()), nullptr};
    pid_t pid = -1;
    if (posix_spawnp(&pid, editor.c_str(), nullptr, nullptr, argv, environ) != 0)
        return EDITOR_SPAWN_FAILED;
    reap_later(pid);
    return EDITOR_STARTED;
}

} // namespace qor::platform
