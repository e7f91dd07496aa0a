/*
** files/loading/document_open.cpp
** Opening documents for the user: files dropped on or passed to the
** program by type, start-up files, and documents found by name along the
** search path.
*/
#include "files/loading/document_internal.h"
#include "files/loading/loading_internal.h"

#include "files/files_entries.h"
#include "files/formats/fileformat_internal.h"
#include "files/loading/loading_hooks.h"
#include "qor/binbuf.h"
#include "qor/fileformat.h"
#include "qor/filedialog.h"
#include "qor/loadargs.h"
#include "qor/locatefile.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/symbol.h"
#include "qor/utils.h"

#include <string>
#include <utility>
#include <vector>

namespace {

// Turns a file name, however it arrives, into an open document. Drops, start-up files, the open
// dialog and loading by name all work from a four-character type, and that type picks the route:
// window documents go to the general loader, while collectives, lessons, packages and projects go
// to openers of their own. An object that comes back is shown by sending it "vis" or "front". The
// by-name functions search for the file before loading it, and can answer with a window already
// open instead of a second copy.
constexpr uint32_t kJson = FOURCC('J', 'S', 'O', 'N');
constexpr uint32_t kText = FOURCC('T', 'E', 'X', 'T');
constexpr uint32_t kDevice = FOURCC('q', 'd', 'e', 'v');
constexpr uint32_t kSnippet = FOURCC('q', 'S', 'n', 'p');
constexpr uint32_t kBinary = FOURCC('q', 'o', 'r', 'b');
constexpr uint32_t kExternal = FOURCC('i', 'L', 'a', 'X');
constexpr uint32_t kCollective = FOURCC('w', 'q', '@', 'c');
constexpr uint32_t kCollectiveOld = FOURCC('q', 'o', 'r', 'c');
constexpr uint32_t kLesson = FOURCC('q', 'L', 's', 'n');
constexpr uint32_t kPackage = FOURCC('q', 'P', 'a', 'k');
constexpr uint32_t kProject = FOURCC('q', 'P', 'r', 'j');
constexpr uint32_t kProjectArchive = FOURCC('q', 'Z', 'i', 'p');

bool g_ready = false;
std::vector<std::pair<std::string, int16_t>> g_held;

// Null is accepted, so callers can pass the result of a failed load straight in. The method is
// looked up first, so an object without "vis" is sent nothing.
void send_vis(object *x) {
    if (x && zgetfn(x, gensym("vis")))
        object_method(x, gensym("vis"));
}

bool is_document_type(uint32_t type) {
    return type == kJson || type == kText || type == kDevice || type == kSnippet || type == kBinary;
}

// A start-up file that is no document ("; qor quit") is message text:
// its lines run as messages, each to the receiver it names. Text the
// loader took for a document ("qor definecommand ...") ran as it loaded,
// and does not run twice.
void run_message_lines(const char *name, short path) {
    auto *b = binbuf_new();
    if (!b)
        return;
    // The lines run only if the read succeeds and binbuf_chkload answers zero; a nonzero answer
    // means the text has already been dealt with as a document. The binbuf is freed in either
    // case.
    if (binbuf_read(b, name, path, 0) == QERR_NONE && !binbuf_chkload(b))
        binbuf_eval(b, 0, nullptr, nullptr);
    freeobject(reinterpret_cast<object *>(b));
}

} // namespace

extern "C" {

// Answers 1 when the file was opened here or shown as text, else 0. A file passed to
// document_offer still gives 0, because the answer to the offer is not handed back.
qlong dropload(const char *name, short path) {
    if (!name)
        return 0;
    const uint32_t type = qor::fileformat_listedtype(name, path);
    if (!type)
        return 0;
    if (type == kExternal)
        return qor::external_loadfile(name, path);
    if (is_document_type(type)) {
        // The count is taken before the load and compared after it: a null object with a changed
        // count means the file went to the text editor, while a null object with the same count
        // means nothing opened and the file is offered instead.
        const qlong shown = qor::loader_textshown();
        object *x = fileload_unique(name, path, type, 1);
        send_vis(x);
        // A file shown in the text editor is opened; what could not be
        // made a document may still be wanted by an object that takes
        // such files.
        if (!x && qor::loader_textshown() != shown)
            return 1;
        if (!x)
            qor::document_offer(name, path, type);
        return x ? 1 : 0;
    }
    if (type == kCollective || type == kCollectiveOld) {
        // Files the collective names without a folder are looked for
        // beside it first.
        path_setdefault(path, 0);
        // The 10 passed along with args must stay equal to the size of this array.
        atom args[10];
        crosshatch(args);
        return qor::document_open_collective(name, path, type, 10, args) ? 1 : 0;
    }
    if (type == kLesson) {
        // A lesson that does not open, whether its opener is absent or answers zero, gets a second
        // chance as an offer.
        if (qor::document_open_lesson(name, path))
            return 1;
        qor::document_offer(name, path, type);
        return 0;
    }
    // The unpacker answers a number and not an object: 0 already counts as success, and -1 is the
    // refusal, so the test is for zero or more.
    if (type == kPackage)
        return qor::document_unpack_package(name, path) >= 0 ? 1 : 0;
    if (type == kProject)
        return qor::document_open_project(name, path) ? 1 : 0;
    if (type == kProjectArchive)
        return qor::document_unpack_project(name, path) ? 1 : 0;
    qor::document_offer(name, path, type);
    return 0;
}

void dropload_markready() {
    g_ready = true;
    auto held = std::move(g_held);
    g_held.clear();
    for (const auto &[name, path] : held)
        dropload(name.c_str(), path);
}

// Answers 1 only when a document object was made. Text whose lines were run as messages gives 0
// even though it took effect.
qlong startupfile(const char *name, short path, uint32_t type) {
    if (!name)
        return 0;
    // Lines of a start-up file beginning with "//" go to the application
    // object, which ignores them.
    symbol *comment = gensym("//");
    object *previous = comment->thing;
    // The binding lasts through both the load and run_message_lines, since either may meet such
    // lines. The earlier binding is kept in previous and put back before "front" is sent, so "//"
    // means what it did before once the file is done.
    comment->thing = gensym("qor")->thing;
    object *x = primload_type(name, path, type);
    if (!x && type == FOURCC('T', 'E', 'X', 'T'))
        run_message_lines(name, path);
    comment->thing = previous;
    if (x && zgetfn(x, gensym("front")))
        object_method(x, gensym("front"));
    return x ? 1 : 0;
}

// Here type chooses the opener and actual is what the general loader is told. They can differ:
// type may be the one chosen in the dialog, while actual comes from the file itself.
object *menuload_doload(const char *name, int16_t path, uint32_t type, uint32_t actual) {
    // Lessons, packages, projects and collectives have openers of their
    // own; only a document opened as a window is answered.
    switch (type) {
    case kLesson:
        qor::document_open_lesson(name, path);
        return nullptr;
    case kPackage:
        qor::document_unpack_package(name, path);
        return nullptr;
    case kProject:
        qor::document_open_project(name, path);
        return nullptr;
    case kProjectArchive:
        qor::document_unpack_project(name, path);
        return nullptr;
    case kCollective:
    case kCollectiveOld:
        // The opened object is dropped on purpose in this branch: the null answer keeps menuload
        // from sending "vis" to something that is not a document window.
        qor::document_open_collective(name, path, type, 0, nullptr);
        return nullptr;
    default:
        break;
    }
    atom args[10];
    crosshatch(args);
    return fileload_extended(name, path, actual, 10, args, nullptr);
}

void menuload(void) {
    uint32_t types[TYPELIST_MAX];
    int16_t count = 0;
    typelist_make(types, TYPELIST_DOCUMENTS | TYPELIST_COLLECTIVES | TYPELIST_DEVICES |
                             TYPELIST_SNIPPETS,
                  &count);
    char name[PATH_FILENAME_MAX] = "";
    int16_t path = 0;
    uint32_t type = 0;
    dialog_setkey(FOURCC('q', 'o', 'p', 'n'));
    // Any result but QERR_NONE ends the command here, before name, path or type is relied on.
    if (open_dialog(name, &path, &type, types, count) != QERR_NONE)
        return;
    const uint32_t actual = qor::fileformat_listedtype(name, path);
    // A type of 0 from the dialog falls back to the type found for the file, so the switch in
    // menuload_doload has something to choose by.
    send_vis(menuload_doload(name, path, type ? type : actual, actual));
}

// Expects a name already located, with its path and type; nameload_unique does that and also turns
// away a null name. With reuse set, an open window for the same file is answered before the type
// is looked at, and argc and argv then have no effect.
object *nameload_unique_internal(const char *name, int16_t path, uint32_t type, qlong argc,
                                 atom *argv, qlong show, qlong reuse) {
    if (reuse)
        if (object *open = qor::loader_findtoplevelwindow(name, path)) {
            if (show && zgetfn(open, gensym("front")))
                object_method(open, gensym("front"));
            return open;
        }
    // A collective is opened but null is answered, so a caller cannot tell this from a failure by
    // the result alone.
    if (type == kCollective || type == kCollectiveOld) {
        qor::document_open_collective(name, path, type, argc, argv);
        return nullptr;
    }
    if (type != kJson && type != kText && type != kSnippet && type != kBinary)
        return nullptr;
    loader_startrecursecheck();
    object *x = intload_type(name, path, type, 0, argc, argv, 0);
    if (x && show)
        send_vis(x);
    return x;
}

// Null means no name, no file found, a type that is not loaded here, or a collective, which opens
// without being answered.
object *nameload_unique(const char *name, qlong argc, atom *argv, qlong show, qlong reuse) {
    if (!name)
        return nullptr;
    char found[PATH_FILENAME_MAX];
    // The search works on a writable copy, and what it leaves in found, not the caller's string,
    // is what gets loaded.
    strncpy_zero(found, name, sizeof found);
    uint32_t types[TYPELIST_MAX];
    int16_t count = 0;
    typelist_make(types, TYPELIST_DOCUMENTS | TYPELIST_COLLECTIVES | TYPELIST_DEVICES |
                             TYPELIST_SNIPPETS,
                  &count);
    int16_t path = 0;
    uint32_t type = 0;
    if (locatefile_extended(found, &path, &type, types, count) != QERR_NONE)
        return nullptr;
    return nameload_unique_internal(found, path, type, argc, argv, show, reuse);
}

// With reuse at 0 the file is loaded anew even if a window for it is already open.
object *nameload(const char *name, qlong argc, atom *argv, qlong show) {
    return nameload_unique(name, argc, argv, show, 0);
}

// Searches for document types only, so a collective's name finds nothing here, unlike in
// nameload_unique. There are no arguments and no show flag: whatever loads is sent "vis".
object *stringload_unique(const char *name, qlong reuse) {
    if (!name)
        return nullptr;
    char found[PATH_FILENAME_MAX];
    strncpy_zero(found, name, sizeof found);
    uint32_t types[TYPELIST_MAX];
    int16_t count = 0;
    typelist_make(types, TYPELIST_DOCUMENTS, &count);
    int16_t path = 0;
    uint32_t type = 0;
    if (locatefile_extended(found, &path, &type, types, count) != QERR_NONE)
        return nullptr;
    object *x = fileload_unique(found, path, type, reuse);
    send_vis(x);
    return x;
}

object *stringload(const char *name) { return stringload_unique(name, 0); }

} // extern "C"
