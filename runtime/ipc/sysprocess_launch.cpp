/*
** runtime/ipc/sysprocess_launch.cpp
** Starting a program: its arguments split into words, then the executable
** run directly in a forked child. There is no architecture chooser to run
** it through here, and no shell is involved, so a word is never read
** again as shell text.
*/
#include "core/utilities/c_edge.h"
#include "platform/processes/process_spawn.h"
#include "runtime/ipc/ipc_internal.h"
#include "qor/post.h"
#include "qor/sysprocess.h"

#include <sys/stat.h>
#include <unistd.h>

namespace qor {

namespace {

struct Splitter {
    std::vector<std::string> words;
    bool overflow = false;

    void add(std::string w) {
        if (w.empty())
            return;
        if (words.size() == kLaunchMaxArguments)
            overflow = true;
        else
            words.push_back(std::move(w));
    }

    /* A word's backslash-blank pairs become blanks. */
    void add_word(const std::string &raw) {
        std::string w;
        for (size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] == '\\' && i + 1 < raw.size() && raw[i + 1] == ' ')
                continue;
            w += raw[i];
        }
        add(std::move(w));
    }
};

} // namespace

std::vector<std::string> launch_split(const char *arguments, bool &overflow) {
    Splitter s;
    std::string current;
    bool quoted = false;
    char previous = '\0';
    for (const char *p = arguments ? arguments : ""; *p; previous = *p++) {
        const char c = *p;
        const bool escaped = previous == '\\';
        if (c == '"' && !escaped) {
            // Opening drops what was collected since the last separator;
            // closing makes the quoted text one word as it stands.
            if (quoted)
                s.add(current);
            current.clear();
            quoted = !quoted;
        } else if (c == ' ' && !escaped && !quoted) {
            s.add_word(current);
            current.clear();
        } else {
            current += c;
        }
    }
    // The end of the text ends a word; an unclosed quote is closed by it.
    if (quoted)
        s.add(current);
    else
        s.add_word(current);
    overflow = s.overflow;
    return std::move(s.words);
}

} // namespace qor

qlong sysprocess_launch(const char *path, const char *arguments) {
    return sysprocess_launch_withflags(path, arguments, 0);
}

qlong sysprocess_launch_withflags(const char *path, const char *arguments, qlong flags) {
    if (!path)
        return 0;
    char exec[SYSPROCESS_MAX_PATH];
    sysprocess_execpath(path, exec);
    struct stat st{};
    if (!exec[0] || stat(exec, &st) != 0 || !S_ISREG(st.st_mode) || access(exec, X_OK) != 0)
        return 0;
    return qor::edge(qlong(-1), [&] {
        bool overflow = false;
        std::vector<std::string> args = qor::launch_split(arguments, overflow);
        if (overflow)
            error("sysprocess_launch: too many arguments, skipping %s", arguments);
        args.insert(args.begin(), exec);
        return qlong(qor::platform::process_spawn(exec, args));
    });
}
