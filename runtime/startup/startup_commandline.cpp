/*
** runtime/startup/startup_commandline.cpp
** The documents named on the command line: each argument is opened in
** order; options and the system's process-serial argument are skipped,
** and the remote server's "/sms" (or an embedded host's "juv_") ends the
** list, since what follows belongs to them.
*/
#include "runtime/runtime_entries.h"
#include "runtime/startup/startup_hooks.h"
#include "runtime/startup/startup_internal.h"
#include "qor/path.h"
#include "qor/post.h"

#include <cstdio>
#include <filesystem>

namespace {

// Turns command lines into opened documents. process_command_line cleans each argument, classifies
// it and opens those that name documents; a line that arrives whole goes through
// split_command_line first, which leaves the quotes for clean_argument to remove. The scan helpers
// need the number as well as the prefix, so "juv_3" matches and "juv_x" does not.
bool scans_as_juv(const std::string &s) {
    long n = 0;
    return std::sscanf(s.c_str(), "juv_%ld", &n) == 1;
}

// Both numbers must be read: "-psn_0_123" matches, while "-psn_0" does not but is still skipped
// for its leading dash.
bool scans_as_psn(const std::string &s) {
    long a = 0, b = 0;
    return std::sscanf(s.c_str(), "-psn_%ld_%ld", &a, &b) == 2;
}

void open_argument(const std::string &argument) {
    int16_t path = 0;
    char name[PATH_FILENAME_MAX];
    // Arguments are native names, relative ones to the working folder.
    std::error_code ec;
    // Making the name absolute does not check that the file exists.
    const std::string native = std::filesystem::absolute(argument, ec).string();
    if (ec || path_frompathname(native.c_str(), &path, name) != QERR_NONE) {
        post("Qor: unable to open %s\n", argument.c_str());
        return;
    }
    // An installed open_document takes precedence and gets the argument as given; dropload gets
    // the split name and path id. With neither, the result is 0 and the failure is posted.
    const auto open = qor::startup_loaders().open_document;
    const auto drop = qor::startup_hooks().dropload;
    const qlong opened = open ? open(argument.c_str()) : drop ? drop(name, path) : 0;
    if (opened)
        qor_cancelwelcome();
    else
        post("Qor: unable to open %s\n", argument.c_str());
}

} // namespace

namespace qor {

// Blanks are trimmed before one matching pair of quotes is removed, so blanks inside the quotes
// survive. A lone quote character stays.
std::string clean_argument(const std::string &argument) {
    const auto first = argument.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const auto last = argument.find_last_not_of(" \t");
    std::string s = argument.substr(first, last - first + 1);
    if (s.size() >= 2 &&
        ((s.front() == '"' && s.back() == '"') || (s.front() == '\'' && s.back() == '\'')))
        s = s.substr(1, s.size() - 2);
    return s;
}

// An empty string is classed as open; process_command_line filters it out.
ArgumentAction classify_argument(const std::string &s) {
    if (s == "/sms" || scans_as_juv(s))
        return ArgumentAction::end;
    if (scans_as_psn(s) || (!s.empty() && s.front() == '-'))
        return ArgumentAction::skip;
    return ArgumentAction::open;
}

// For example, a "b c" d gives three tokens, the second still quoted. An unclosed quote takes the
// rest of the line into one token.
std::vector<std::string> split_command_line(const std::string &line) {
    std::vector<std::string> tokens;
    std::string current;
    bool quoted = false, any = false;
    for (const char c : line) {
        if (c == '"') {
            quoted = !quoted;
            current += c;
            any = true;
        } else if (c == ' ' && !quoted) {
            // The flag keeps runs of spaces from producing empty tokens.
            if (any)
                tokens.push_back(current);
            current.clear();
            any = false;
        } else {
            current += c;
            any = true;
        }
    }
    if (any)
        tokens.push_back(current);
    return tokens;
}

void process_command_line(const std::vector<std::string> &arguments) {
    for (const std::string &raw : arguments) {
        const std::string argument = clean_argument(raw);
        const ArgumentAction action = classify_argument(argument);
        if (action == ArgumentAction::end)
            return;
        if (action == ArgumentAction::open && !argument.empty())
            open_argument(argument);
    }
}

} // namespace qor
