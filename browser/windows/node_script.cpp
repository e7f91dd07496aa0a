/*
** browser/windows/node_script.cpp
** "node.script" runs `node <script> <args...>` from an argument vector,
** never through a shell: the script is found along the search path and
** node along $PATH. Standard output's lines leave outlet 0 and standard
** error's outlet 1, each as a message of its words. A timer of the main
** thread reads the pipes, so every message goes out on the main thread
** and no thread of ours touches the object. Freeing the box ends the
** child: a request to stop, and a kill when it has not stopped in 2 s.
**
** Attributes: "running" (read only), "autostart" (start with "args" once
** the box is made), "args". Messages: "script start [args...]" (the args
** also become "args"), "script stop".
*/
#include "browser/windows/node_script.h"

#include "core/classes/class_record.h"
#include "platform/processes/piped_process.h"

#include "qor/attr.h"
#include "qor/class.h"
#include "qor/defer.h"
#include "qor/inout.h"
#include "qor/locatefile.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/utils.h"

#include <juce_events/juce_events.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/wait.h>

namespace {

using qor::as_method;

// Runs one Node.js child for each box and turns its printed lines into outlet messages. start()
// finds node and the script, launches the child and starts the LineReader timer, whose ticks call
// read_lines until the child is gone. stop() ends child and timer together and is also the first
// step of nodescript_free. set_running changes the "running" attribute, while "script start" and
// the "args" attribute share one argument array that start() reads.
constexpr qlong kMaxArgs = 64;
// A printed line waits about this many milliseconds at most before a tick sends it out, as long as
// the main thread is free.
constexpr int kPollMs = 20;

struct NodeScript;

class LineReader : public juce::Timer {
public:
    explicit LineReader(NodeScript *owner) : owner_(owner) {}
    void timerCallback() override;

private:
    NodeScript *owner_;
};

// process and reader are made in nodescript_new and deleted in nodescript_free. argcount tells how
// many entries of args are in use, from 0 to kMaxArgs.
struct NodeScript {
    object ob;
    outlet *out, *err;
    symbol *script;
    qlong running;
    qlong autostart;
    qlong argcount;
    atom args[kMaxArgs];
    qor::platform::PipedProcess *process;
    LineReader *reader;
};

qorclass *g_class = nullptr;

symbol *sym(const char *text) { return gensym(text); }

// "tempo 120" goes out as the message tempo with one argument, 120, while "60 64" starts with a
// number and goes out as a list of two. A blank line sends nothing.
void emit(outlet *o, const std::string &line) {
    std::vector<atom> atoms = qor::browser::nodescript_line_atoms(line);
    if (atoms.empty())
        return;
    if (atom_gettype(&atoms[0]) == ATOM_SYM)
        outlet_anything(o, atom_getsym(&atoms[0]), qlong(atoms.size() - 1), atoms.data() + 1);
    else
        outlet_list(o, nullptr, qlong(atoms.size()), atoms.data());
}

// The attribute is touched only when the value changes, so a second stop() tells its watchers
// nothing.
void set_running(NodeScript *x, qlong value) {
    if (x->running == value)
        return;
    x->running = value;
    object_attr_touch(&x->ob, sym("running"));
}

void read_lines(NodeScript *x) {
    if (!x->process)
        return;
    // Asked before the poll on purpose: if the child ends between the two calls, alive is still
    // true and the next tick collects its last lines. Asked afterwards, those lines could be lost
    // when the timer stops.
    const bool alive = x->process->running();
    x->process->poll([x](qor::platform::PipedProcess::Stream s, const std::string &line) {
        emit(s == qor::platform::PipedProcess::output ? x->out : x->err, line);
    });
    if (alive)
        return;
    x->reader->stopTimer();
    const int status = x->process->status();
    // A status of -1 is treated as unknown and stays silent, as does a normal exit with 0. An exit
    // code of 3 is reported as "ended with status 3".
    if (status != -1 && WIFEXITED(status) && WEXITSTATUS(status) != 0)
        object_error(&x->ob, "%s ended with status %d", x->script->name, WEXITSTATUS(status));
    else if (status != -1 && WIFSIGNALED(status))
        object_error(&x->ob, "%s ended by signal %d", x->script->name, WTERMSIG(status));
    // Comes last, so watchers of "running" hear of the end after the final lines and the error.
    set_running(x, 0);
}

void LineReader::timerCallback() { read_lines(owner_); }

// The text of one argument: 3 gives "3" and 0.5 gives "0.5". An atom of another type gives an
// empty string, which still keeps its place in the argument vector.
std::string atom_text(const atom *a) {
    switch (atom_gettype(a)) {
    case ATOM_LONG:
        return std::to_string(atom_getlong(a));
    case ATOM_FLOAT: {
        char text[64];
        std::snprintf(text, sizeof text, "%g", atom_getfloat(a));
        return text;
    }
    case ATOM_SYM:
        return atom_getsym(a)->name;
    default:
        return {};
    }
}

// The timer stops first so that no tick polls a child being ended. Both pointers are tested
// because nodescript_free comes through here after a failed nodescript_new too.
void stop(NodeScript *x) {
    if (x->reader)
        x->reader->stopTimer();
    if (x->process)
        x->process->end();
    set_running(x, 0);
}

void start(NodeScript *x) {
    // Asks the child itself and not the running field, which stays 1 until the next tick notices
    // an exit.
    if (x->process->running()) {
        object_error(&x->ob, "%s is running already", x->script->name);
        return;
    }
    if (!x->script || !*x->script->name) {
        object_error(&x->ob, "no script given");
        return;
    }
    // Some Linux packages install the program as "nodejs", so that name is tried second.
    const std::string node = [] {
        std::string n = qor::platform::find_program("node");
        return n.empty() ? qor::platform::find_program("nodejs") : n;
    }();
    if (node.empty()) {
        object_error(&x->ob, "node is not installed (no node or nodejs on PATH)");
        return;
    }
    char name[PATH_FILENAME_MAX];
    // The lookup gets a local buffer to work on, as a symbol's text is shared by everything that
    // uses the symbol.
    std::snprintf(name, sizeof name, "%s", x->script->name);
    int16_t path = 0;
    uint32_t type = 0;
    char full[PATH_CHARS_MAX];
    if (locatefile_extended(name, &path, &type, nullptr, 0) != 0 ||
        path_toabsolutesystempath(path, name, full) != 0) {
        object_error(&x->ob, "can't find %s", x->script->name);
        return;
    }
    // The child's own argument vector: node first, then the script's absolute path. Each atom
    // becomes one element, so a symbol containing blanks stays a single argument.
    std::vector<std::string> argv = {node, full};
    for (qlong i = 0; i < x->argcount; i++)
        argv.push_back(atom_text(x->args + i));
    if (!x->process->start(node, argv)) {
        object_error(&x->ob, "can't start %s: %s", x->script->name, std::strerror(errno));
        return;
    }
    // Reached only with a live child, so a failed start leaves "running" as it was and no timer
    // ticking.
    set_running(x, 1);
    x->reader->startTimer(kPollMs);
}

// Replaces the whole list and cuts it at kMaxArgs: of 70 arguments the first 64 are kept.
void set_args(NodeScript *x, qlong argc, const atom *argv) {
    x->argcount = argc < kMaxArgs ? argc : kMaxArgs;
    for (qlong i = 0; i < x->argcount; i++)
        x->args[i] = argv[i];
}

void nodescript_script(NodeScript *x, symbol *, qlong argc, atom *argv) {
    symbol *what = argc > 0 && atom_gettype(argv) == ATOM_SYM ? atom_getsym(argv) : sym("");
    if (what == sym("start")) {
        // "script start" alone reuses the arguments of the last time; "script start a b" replaces
        // them with a and b.
        if (argc > 1)
            set_args(x, argc - 1, argv + 1);
        start(x);
    } else if (what == sym("stop")) {
        stop(x);
    } else {
        object_error(&x->ob, "script: unknown command %s", what->name);
    }
}

void autostart_later(void *owner, symbol *, short, atom *) {
    auto *x = static_cast<NodeScript *>(owner);
    // Tested again because this runs later than nodescript_new: a "script start" may have come in
    // between, or autostart may have been turned off.
    if (x->autostart && !x->running)
        start(x);
}

void *nodescript_new(symbol *, qlong argc, atom *argv) {
    auto *x = static_cast<NodeScript *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    x->process = new (std::nothrow) qor::platform::PipedProcess;
    x->reader = new (std::nothrow) LineReader(x);
    if (!x->process || !x->reader) {
        object_free(x);
        return nullptr;
    }
    // Outlets are added from right to left, so the error outlet is made first to end up as outlet
    // 1.
    x->err = c_outlet_new(x, nullptr);
    x->out = c_outlet_new(x, nullptr);
    // Counts the arguments before the first "@" attribute. In "node.script a.js 8080 @autostart 1"
    // it is 2, so a.js is the script and 8080 its only argument.
    const qlong plain = attr_args_offset(int16_t(argc), argv);
    x->script = plain > 0 && atom_gettype(argv) == ATOM_SYM ? atom_getsym(argv) : sym("");
    if (plain > 1)
        set_args(x, plain - 1, argv + 1);
    attr_args_process(x, int16_t(argc), argv);
    // Read after attr_args_process, which is what sets autostart from the box's text. The start
    // itself waits until this function has returned the finished object.
    if (x->autostart)
        defer_low(x, autostart_later, nullptr, 0, nullptr);
    return x;
}

void nodescript_free(NodeScript *x) {
    // Has to come before the deletes, since a tick of the reader uses process.
    stop(x);
    delete x->reader;
    delete x->process;
    x->reader = nullptr;
    x->process = nullptr;
}

qerr get_running(NodeScript *x, object *, qlong *argc, atom **argv) {
    char alloc = 0;
    atom_alloc(argc, argv, &alloc);
    atom_setlong(*argv, x->running);
    return QERR_NONE;
}

// Accepts the write and drops it, which is what makes "running" read only; set_running writes the
// field directly.
qerr refuse(NodeScript *, object *, qlong, atom *) { return QERR_NONE; }

} // namespace

void nodescript_initclass() {
    if (g_class || class_findbyname(sym("box"), sym("node.script")))
        return;
    qorclass *c = class_new("node.script", as_method(nodescript_new), as_method(nodescript_free),
                            sizeof(NodeScript), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    class_addmethod(c, as_method(nodescript_script), "script", ATOM_GIMME, 0);
    class_addattr(c, attr_offset_new(sym("running"), sym("long"), 0, as_method(get_running),
                                     as_method(refuse), offsetof(NodeScript, running)));
    class_addattr(c, attr_offset_new(sym("autostart"), sym("long"), 0, nullptr, nullptr,
                                     offsetof(NodeScript, autostart)));
    // Tied to the same argcount and args that start() reads, so setting the attribute has the
    // effect of giving arguments to "script start".
    class_addattr(c, attr_offset_array_new(sym("args"), sym("atom"), kMaxArgs, 0, nullptr, nullptr,
                                           offsetof(NodeScript, argcount), offsetof(NodeScript, args)));
    if (class_register(sym("box"), c) == QERR_NONE)
        g_class = c;
}

namespace qor::browser {

// "add 3 4.5 7up" gives the symbol add, the integer 3, the float 4.5 and the symbol 7up. An empty
// or blank line gives no atoms.
std::vector<atom> nodescript_line_atoms(const std::string &line) {
    std::vector<atom> atoms;
    size_t i = 0;
    while (i < line.size()) {
        // The cast matters for bytes above 127, as in UTF-8 text: isspace is undefined for
        // negative values.
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i])))
            i++;
        size_t end = i;
        while (end < line.size() && !std::isspace(static_cast<unsigned char>(line[end])))
            end++;
        if (end == i)
            break;
        const std::string word = line.substr(i, end - i);
        i = end;
        atom a;
        char *stop = nullptr;
        // strtoll and strtod set errno on overflow but don't clear it on success, so it is reset
        // before each call.
        errno = 0;
        const long long n = std::strtoll(word.c_str(), &stop, 10);
        // An integer too large for long long fails here through errno and is tried as a float
        // next: a 1 with twenty zeros becomes 1e20.
        if (*stop == '\0' && errno == 0) {
            atom_setlong(&a, qlong(n));
        } else {
            errno = 0;
            const double d = std::strtod(word.c_str(), &stop);
            // strtod also accepts "inf", "nan" and hexadecimal such as "0x10"; requiring a digit
            // and refusing the letters n, i and x keeps those words symbols. "1e5" still passes as
            // a float.
            const bool number = *stop == '\0' && errno == 0 &&
                                word.find_first_of("0123456789") != std::string::npos &&
                                word.find_first_of("nNiIxX") == std::string::npos;
            if (number)
                atom_setfloat(&a, d);
            else
                atom_setsym(&a, gensym(word.c_str()));
        }
        atoms.push_back(a);
    }
    return atoms;
}

} // namespace qor::browser
