/*
** platform/processes/url_launcher.cpp
** The checks an address passes before the desktop opens it, and xdg-open
** run with an argument vector. A file address is decoded and looked at:
** a program, a desktop launcher or anything but a plain file is refused,
** since the desktop would run it instead of showing it. The child is
** reaped by a detached thread so that no zombie stays behind.
*/
#include "platform/processes/url_launcher.h"
#include "platform/processes/process_spawn.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace qor::platform {
namespace {

// Opens web addresses, files and folders through the desktop's xdg-open. url_launch() passes the
// address to url_check(), which picks check_web() or check_file() by scheme, while folder_launch()
// makes its own check. Both then look up the opener and hand an argument vector to the runner in
// s_runner, by default real_run(). A result of 0 from real_run() means only that the fork
// succeeded, as the child's exit status is discarded.
int real_run(void *, const std::vector<std::string> &argv) {
    const pid_t pid = process_spawn(argv[0], argv);
    if (pid < 0)
        return URL_SPAWN_FAILED;
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return 0;
}

LaunchRunnerSlot s_runner = {real_run, nullptr};

// Only text is lowered, so prefix must be given in lower case.
bool starts_with_nocase(const std::string &text, const char *prefix) {
    size_t i = 0;
    for (; prefix[i]; ++i)
        if (i >= text.size() || std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    return true;
}

bool clean_text(const std::string &url) {
    // The unsigned type matters: bytes from 0x80 up, as in UTF-8, pass, where a signed char would
    // be negative and count as a control character.
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f)
            return false;
    return !url.empty();
}

int hex_value(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// The path of a file address ("file:///p" or "file://localhost/p"),
// percent-decoded; "" when it names none or decodes to a zero byte.
std::string file_path(const std::string &url) {
    std::string rest = url.substr(7);
    if (starts_with_nocase(rest, "localhost/"))
        rest = rest.substr(9);
    if (rest.empty() || rest[0] != '/')
        return "";
    std::string path;
    for (size_t i = 0; i < rest.size(); ++i) {
        // Tested before decoding, so a literal "?" ends the path while "%3F" becomes part of the
        // file name.
        if (rest[i] == '?' || rest[i] == '#')
            break;
        if (rest[i] != '%') {
            path += rest[i];
            continue;
        }
        // Both digits must be present: "%2F" gives 2 and 15, so 2 * 16 + 15 = 47, a slash. A bad
        // first digit leaves lo at -1 without reading the second.
        const int hi = i + 2 < rest.size() ? hex_value(rest[i + 1]) : -1;
        const int lo = hi >= 0 ? hex_value(rest[i + 2]) : -1;
        // A decoded zero byte would end the C string given to stat() early, so another file than
        // the one named would be checked.
        if (lo < 0 || (hi == 0 && lo == 0))
            return "";
        path += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return path;
}

bool ends_with_nocase(const std::string &text, const char *suffix) {
    const std::string s(suffix);
    return text.size() >= s.size() &&
           starts_with_nocase(text.substr(text.size() - s.size()), suffix);
}

UrlRefusal check_file(const std::string &url) {
    const std::string path = file_path(url);
    if (path.empty())
        return URL_MALFORMED;
    struct stat st {};
    // stat() follows symbolic links, so a link is judged by its target.
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return URL_NOT_A_FILE;
    // One execute bit for anyone is enough to refuse, even if this user could not run the file;
    // access() adds what the system grants beyond those bits.
    if ((st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) || access(path.c_str(), X_OK) == 0 ||
        ends_with_nocase(path, ".desktop"))
        return URL_EXECUTABLE;
    return URL_ALLOWED;
}

UrlRefusal check_web(const std::string &url, size_t scheme_length) {
    const size_t host = scheme_length;
    if (url.size() <= host || url[host] == '/' || url[host] == '?' || url[host] == '#')
        return URL_MALFORMED;
    return URL_ALLOWED;
}

int run(const std::vector<std::string> &argv) {
    return s_runner.run ? s_runner.run(s_runner.context, argv) : real_run(nullptr, argv);
}

} // namespace

UrlRefusal url_check(const std::string &url) {
    if (!clean_text(url))
        return URL_MALFORMED;
    if (starts_with_nocase(url, "https://"))
        return check_web(url, 8);
    if (starts_with_nocase(url, "http://"))
        return check_web(url, 7);
    if (starts_with_nocase(url, "file://"))
        return check_file(url);
    return URL_BAD_SCHEME;
}

LaunchRunnerSlot launcher_setrunner(LaunchRunnerSlot slot) {
    LaunchRunnerSlot previous = s_runner;
    // An empty slot restores real_run, so s_runner.run stays non-null; passing back the returned
    // slot undoes a replacement.
    s_runner = slot.run ? slot : LaunchRunnerSlot{real_run, nullptr};
    return previous;
}

std::string launcher_opener() {
    const char *path = std::getenv("PATH");
    std::string dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        const std::string dir = dirs.substr(start, end - start);
        // Empty and relative entries are skipped, since what they name depends on the current
        // folder.
        if (!dir.empty() && dir[0] == '/') {
            const std::string candidate = dir + "/xdg-open";
            if (access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        start = end + 1;
    }
    return "";
}

int url_launch(const std::string &url) {
    // The test relies on URL_ALLOWED being zero; another value is returned as the refusal.
    if (const UrlRefusal refusal = url_check(url))
        return refusal;
    const std::string opener = launcher_opener();
    // A missing opener matters only to real_run, which needs a full path for execv; a replaced
    // runner gets the bare name instead.
    if (opener.empty() && s_runner.run == real_run)
        return URL_NO_OPENER;
    return run({opener.empty() ? "xdg-open" : opener, url});
}

int folder_launch(const std::string &folder) {
    struct stat st {};
    // The leading slash also keeps xdg-open from taking the folder for an option.
    if (folder.empty() || folder[0] != '/' || stat(folder.c_str(), &st) != 0 ||
        !S_ISDIR(st.st_mode))
        return URL_NOT_A_FILE;
    const std::string opener = launcher_opener();
    if (opener.empty() && s_runner.run == real_run)
        return URL_NO_OPENER;
    return run({opener.empty() ? "xdg-open" : opener, folder});
}

} // namespace qor::platform
