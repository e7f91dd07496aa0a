/*
** runtime/startup/qor_application.cpp
** The application class: the UI library asks it whether more than one
** instance may run before anything else, which is where early start-up
** runs; initialise brings up the rest and opens the command line's
** documents; shutdown takes everything down in order.
*/
#include "runtime/startup/qor_application.h"
#include "platform/fonts/font_scan.h"
#include "runtime/startup/startup_internal.h"
#include "runtime/startup/startup_hooks.h"
#include "qor/defer.h"
#include "qor/eventpump.h"
#include "qor/message.h"
#include "qor/path.h"
#include "qor/startup.h"
#include "qor/symbol.h"
#include "qor/sysinfo.h"
#include "qor/sysmem.h"

#include <cstring>

namespace qor {
namespace {

// Connects the UI library's application callbacks to the runtime's own start-up and shut-down
// entries. Control runs from moreThanOneInstanceAllowed, which starts the font scan and early
// start-up, through initialise, which queues the second phase once the documents are handled, to
// shutdown. Command lines from this launch and from another instance both end in
// process_command_line. Two flags carry state between callbacks: started tells shutdown whether
// there is anything to take down, and inactive lets focus changes act on transitions alone. The
// rest resolves font folders and finds components under a screen point.
void run_phase2(void *, symbol *, short, atom *) { qor_startup_phase2(); }

std::vector<std::string> to_strings(const juce::StringArray &arguments) {
    std::vector<std::string> list;
    for (const juce::String &a : arguments)
        list.push_back(a.toStdString());
    return list;
}

// The arguments are joined with single spaces and no quoting, so "a b" and "c" are kept as "a b c"
// and their boundaries are lost. The global is null for an empty command line.
void keep_command_line(const juce::StringArray &arguments) {
    const juce::String joined = arguments.joinIntoString(" ");
    // The global owns its copy: the old one is freed before it is replaced, and the new one is
    // duplicated because the UTF-8 text belongs to the local string.
    std::free(g_qorapp_commandline);
    g_qorapp_commandline = joined.isEmpty() ? nullptr : strdup(joined.toRawUTF8());
}

// A component without a native window has no peer and counts as not temporary.
bool is_temporary(juce::Component *c) {
    auto *peer = c->getPeer();
    return peer && (peer->getStyleFlags() & juce::ComponentPeer::windowIsTemporary) != 0;
}

// Children are tried from last to first, which is front to back, and the component itself after
// them, so a parent is returned when nothing inside it was accepted. A refused child does not end
// the search: the siblings behind it are still tried.
juce::Component *deepest_accepted(juce::Component *c, juce::Point<int> local,
                                  const std::function<bool(juce::Component *)> &accept) {
    if (!c->isVisible() || !c->getLocalBounds().contains(local))
        return nullptr;
    for (int i = c->getNumChildComponents(); --i >= 0;) {
        juce::Component *child = c->getChildComponent(i);
        // The point is moved into the child's coordinates: (50, 40) with a child at (30, 10)
        // becomes (20, 30).
        if (auto *found = deepest_accepted(child, local - child->getPosition(), accept))
            return found;
    }
    return accept(c) ? c : nullptr;
}

} // namespace

QorApplication::~QorApplication() = default;

const juce::String QorApplication::getApplicationName() { return sysinfo_getappname(); }

const juce::String QorApplication::getApplicationVersion() { return "6.0"; }

bool QorApplication::moreThanOneInstanceAllowed() {
    // The fonts are read meanwhile: the first window waits for them.
    font_scan_start();
    qor_early_startup();
    // With true, the UI library does not pass this launch's command line to a running instance and
    // quit.
    return true;
}

void QorApplication::initialise(const juce::String &) {
    const juce::StringArray arguments = getCommandLineParameterArray();
    juce::Desktop::getInstance().addFocusChangeListener(this);
    // Stored before start-up proper, so that initialisers can already read the global.
    keep_command_line(arguments);
    // Set before qor_startup, so that shutdown still takes down a start-up that failed part-way.
    started = true;
    if (qor_startup() != 0) {
        // quit only asks the message loop to stop, so the return is needed to skip the steps
        // below.
        quit();
        return;
    }
    qorapplication_init();
    processCommandLine(arguments);
    defer_low(nullptr, run_phase2, nullptr, 0, nullptr);
}

void QorApplication::processCommandLine(const juce::StringArray &arguments) {
    process_command_line(to_strings(arguments));
}

// The other instance's arguments arrive as one string and must be split first, unlike the array
// that initialise gets.
void QorApplication::anotherInstanceStarted(const juce::String &commandLine) {
    process_command_line(split_command_line(commandLine.toStdString()));
}

// The "quit" message reaches the application object's own method, which also leaves nested loops;
// quit() serves while nothing is bound to "qor".
void QorApplication::systemRequestedQuit() {
    if (object *app = gensym("qor")->thing)
        object_method(app, gensym("quit"));
    else
        quit();
}

void QorApplication::shutdown() {
    qorapplication_free();
    if (!started)
        return;
    // Removed before the subsystems go down, so that focus changes during shut-down no longer
    // reach globalFocusChanged.
    juce::Desktop::getInstance().removeFocusChangeListener(this);
    qor_shutdown();
    font_scan_end();
}

void QorApplication::globalFocusChanged(juce::Component *) {
    const auto jwind_notifyprocessactive = qor::startup_hooks().jwind_notifyprocessactive;
    const bool foreground = juce::Process::isForegroundProcess();
    // The notification is sent on a change of state alone; focus moving between windows of the
    // active application matches neither branch.
    if (foreground && inactive) {
        inactive = false;
        if (jwind_notifyprocessactive)
            jwind_notifyprocessactive(1);
    } else if (!foreground && !inactive) {
        inactive = true;
        hideAllTemporaryWindows();
        if (jwind_notifyprocessactive)
            jwind_notifyprocessactive(0);
    }
}

void QorApplication::hideAllTemporaryWindows() {
    auto &desktop = juce::Desktop::getInstance();
    // Counting down keeps the remaining indices usable if hiding a window changes the desktop's
    // list.
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (juce::Component *c = desktop.getComponent(i); c && is_temporary(c))
            c->setVisible(false);
}

juce::File QorApplication::getJuceFileFromQorPath(short pathId, const char *fileName) {
    char full[PATH_CHARS_MAX], native[PATH_CHARS_MAX];
    // A null name is taken as empty, which makes the result the folder itself.
    if (path_topotentialname(pathId, fileName ? fileName : "", full, 0) != QERR_NONE ||
        path_nameconform(full, native, PATH_STYLE_SLASH, PATH_TYPE_ROOT) != QERR_NONE)
        return {};
    // The string is taken as it stands, so this relies on the conversion above having produced a
    // full path.
    return juce::File::createFileWithoutCheckingPath(native);
}

int QorApplication::addPrivateFonts() {
    juce::Array<juce::File> folders;
    if (const short support = path_getsupportpath())
        folders.add(getJuceFileFromQorPath(support, "fonts"));
    qlong count = 0;
    short *paths = nullptr;
    if (auto subfolders = startup_hooks().packages_getsubfolders)
        subfolders("fonts", &count, &paths);
    // The count stays 0 and the array null when no packages hook is set; ids of 0 are passed over.
    for (qlong i = 0; paths && i < count; ++i)
        if (paths[i])
            folders.add(getJuceFileFromQorPath(paths[i], ""));
    if (paths)
        sysmem_freeptr(paths);
    // The UI library lists a font once for every time its folder is read.
    static juce::StringArray read;
    juce::Array<juce::File> fresh;
    for (const juce::File &folder : folders) {
        // A folder that does not exist is not remembered, so a later call can still pick it up
        // once it has been created.
        if (!folder.isDirectory() || read.contains(folder.getFullPathName()))
            continue;
        read.add(folder.getFullPathName());
        fresh.add(folder);
    }
    font_scan_add(fresh);
    return fresh.size();
}

juce::Component *
QorApplication::findAcceptableComponentAt(juce::Point<int> screenPoint,
                                          const std::function<bool(juce::Component *)> &accept) {
    auto &desktop = juce::Desktop::getInstance();
    // Windows are tried front to back, and the first whose bounds hold the point decides: if
    // nothing in it is accepted the result is null, and windows behind it are not searched.
    for (int i = desktop.getNumComponents(); --i >= 0;) {
        juce::Component *top = desktop.getComponent(i);
        if (!top || !top->getScreenBounds().contains(screenPoint))
            continue;
        // A null source component means that the point is in screen coordinates.
        return deepest_accepted(top, top->getLocalPoint(nullptr, screenPoint), accept);
    }
    return nullptr;
}

} // namespace qor
