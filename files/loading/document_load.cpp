/*
** files/loading/document_load.cpp
** lowload: the central document loader. It decides from the file type how
** a document is read, guards against a patcher that loads itself, keeps
** parsed JSON documents while one outermost load (or a bulk load) runs, so
** an abstraction used in many boxes is parsed once, and runs the load
** bangs when the outermost load ends.
*/
#include "files/loading/document_internal.h"

#include "files/formats/fileformat_internal.h"
#include "files/json/json_file.h"
#include "files/loading/loading_hooks.h"
#include "qor/atom.h"
#include "qor/binbuf.h"
#include "qor/dictionary.h"
#include "qor/fileformat.h"
#include "qor/json.h"
#include "qor/loadargs.h"
#include "qor/loader.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysfile.h"
#include "qor/sysmem.h"
#include "qor/utils.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// These codes steer reading_for: kJson and kSnippet files are sniffed for a patcher, kText may
// turn out to be JSON by its suffix, and the two binary codes share one reading.
constexpr uint32_t kJson = FOURCC('J', 'S', 'O', 'N');
constexpr uint32_t kText = FOURCC('T', 'E', 'X', 'T');
constexpr uint32_t kSnippet = FOURCC('q', 'S', 'n', 'p');
constexpr uint32_t kBinary = FOURCC('q', 'o', 'r', 'b');
constexpr uint32_t kOlderBinary = FOURCC('Y', 'e', 'z', 'X');
constexpr uint32_t kDevice = FOURCC('q', 'd', 'e', 'v');
// A patcher document says so within its first bytes.
constexpr size_t kSniffBytes = 256;

// The names of the files being loaded, outermost first. loader_checkrecurse pushes a name and
// loader_collapserecurse pops it, so the two calls must stay paired.
std::vector<std::string> *g_recursion = nullptr;
// An entry point saves this as its "nested" value before setting it and gives that value to
// lowload_postload, which clears the flag for the outermost load alone.
bool g_inload = false;
qlong g_depth = 0;
qlong g_parses = 0;

// Owns the parsed documents, keyed by cache_key, until cache_free. The bulk mark records that
// jpatcher_bulk_load_begin made the cache, so that jpatcher_bulk_load_end frees no cache that a
// running load made for itself.
struct JsonCache {
    std::unordered_map<std::string, dictionary *> documents;
    bool bulk = false;
};
JsonCache *g_cache = nullptr;

// Needs a cache to be there: it reads g_cache without a test, so callers check first or know that
// they made it. The documents are freed here because the map holds plain pointers.
void cache_free() {
    for (auto &[key, document] : g_cache->documents)
        object_free(reinterpret_cast<object *>(document));
    delete g_cache;
    g_cache = nullptr;
}

// The path number is part of the key, so files of the same name in two folders stay apart:
// "a.json" in path 3 gives "a.json+3".
std::string cache_key(const char *name, int16_t path) {
    return std::string(name) + "+" + std::to_string(path);
}

enum class Reading { none, patcher, legacy, binary, device };

// Chooses the reader from the type and, for JSON, from the content: a JSON file without a patcher
// near its start goes to the legacy reader, which may still show it as text.
Reading reading_for(const char *name, int16_t path, uint32_t type) {
    if (type == kJson || type == kSnippet)
        return jpatcher_dictionaryfile_isjpatcher(name, path) ? Reading::patcher : Reading::legacy;
    if (type == kText) {
        char suffix[FILEFORMAT_SUFFIX_MAX];
        fileformat_suffix(name, suffix);
        uint32_t suffixtype = 0;
        // A text file whose suffix is listed as JSON is judged again as JSON. This goes one level
        // deep at most, since the kJson case returns without coming back here.
        if (suffix[0] && fileformat_type(name, &suffixtype) && suffixtype == kJson)
            return reading_for(name, path, kJson);
        return Reading::legacy;
    }
    if (type == kBinary || type == kOlderBinary)
        return Reading::binary;
    if (type == kDevice)
        return Reading::device;
    return Reading::none;
}

// Message text that is no document is what the user asked to see: with
// the editor fallback it opens in the text editor (a binary buffer as its
// text), and the load itself makes nothing.
qlong g_textshown = 0;

// The counter moves only when something was handed to the editor: for a binary buffer when the
// hook exists, for a file when the hook also returns 0. Openers compare loader_textshown before
// and after to tell the two outcomes apart.
void show_as_text(binbuf *b, const char *name, int16_t path, bool binary) {
    const qor::LoadingHooks &hooks = qor::loading_hooks();
    if (binary) {
        if (hooks.texteditor_showbinbuf) {
            hooks.texteditor_showbinbuf(b, name);
            ++g_textshown;
        }
    } else if (hooks.texteditor_openfile && hooks.texteditor_openfile(name, path) == 0) {
        ++g_textshown;
    }
}

// A documentation page ("name.qorref.xml" and its kin) is for the
// documentation viewer: the application is asked to show it, and it never
// opens as text.
bool documentation_page(const char *name, int16_t path, uint32_t type) {
    char suffix[FILEFORMAT_SUFFIX_MAX];
    fileformat_suffix(name, suffix);
    if (type != kText || !fileformat_isxml_doublesuffix(name, suffix))
        return false;
    std::string lower(suffix);
    for (char &c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    // The suffix was lowered first, so ".QORREF.xml" matches as well. The result stays true even
    // when there is no application object or no full path; the caller then still keeps the page
    // out of the text editor.
    bool page = false;
    for (const char *kind : {".qorref.", ".qortut.", ".qorvig."})
        page = page || lower.find(kind) != std::string::npos;
    char full[PATH_CHARS_MAX];
    object *app = gensym("qor")->thing;
    if (page && app && path_topathname(path, name, full) == QERR_NONE) {
        atom a;
        atom_setsym(&a, gensym(full));
        typedmess(app, gensym("showdoc"), 1, &a);
    }
    return page;
}

// Reads the file into a binbuf and evaluates it if binbuf_chkload accepts it as a document.
// Otherwise the result stays null, and the content is shown only when the caller allows the
// editor. The buffer is freed on every path once it was made.
object *read_legacy(const char *name, int16_t path, bool binary, qlong argc, atom *argv,
                    bool editor) {
    auto *b = static_cast<binbuf *>(binbuf_new());
    if (!b)
        return nullptr;
    object *result = nullptr;
    if (binbuf_read(b, name, path, binary) == QERR_NONE) {
        if (binbuf_chkload(b))
            result = static_cast<object *>(binbuf_loadeval(b, argc, argv, nullptr));
        else if (editor)
            show_as_text(b, name, path, binary);
    }
    freeobject(reinterpret_cast<object *>(b));
    return result;
}

} // namespace

namespace qor {

qlong loader_parsecount() { return g_parses; }

qlong loader_textshown() { return g_textshown; }

bool loader_inload() { return g_inload; }

// True tells the caller that the cache is its own to end with loader_cache_free. On false a cache
// was already running, and loader_cache_free would end that one, whoever made it.
bool loader_cache_make() {
    if (g_cache)
        return false;
    g_cache = new JsonCache;
    return true;
}

void loader_cache_free() {
    if (g_cache)
        cache_free();
}

object *loader_findtoplevelwindow(const char *name, int16_t path) {
    auto find = loading_hooks().findtoplevelwindow;
    return find && name ? find(name, path) : nullptr;
}

} // namespace qor

extern "C" {

qlong jpatcher_dictionaryfile_isjpatcher(const char *name, int16_t path) {
    filehandle f = nullptr;
    if (!name || path_opensysfile(name, path, &f, PATH_READ_PERM) != QERR_NONE)
        return 0;
    char head[kSniffBytes + 1] = {};
    qlong count = kSniffBytes;
    // A file shorter than kSniffBytes may end the read with an error while count holds the bytes
    // that did arrive, so a positive count is accepted too.
    const bool read = sysfile_read(f, &count, head) == QERR_NONE || count > 0;
    sysfile_close(f);
    if (!read || count <= 0)
        return 0;
    head[count] = 0;
    // The bytes may hold zeros: look through all of them.
    const std::string text(head, size_t(count));
    // The quoted key is 9 characters long and must lie wholly within the 256 bytes read, so it can
    // start at offset 247 at the latest.
    return text.find("\"patcher\"") != std::string::npos ? 1 : 0;
}

void loader_startrecursecheck(void) {
    delete g_recursion;
    g_recursion = new std::vector<std::string>;
}

// Returns 1 for a name already on the list and adds nothing, so the caller must not collapse then.
// On 0 the name was pushed and the caller owes one loader_collapserecurse. Names are compared
// exactly and without their path, so equal names in two folders count as the same file. The name
// must not be null.
qlong loader_checkrecurse(const char *name) {
    if (!g_recursion)
        g_recursion = new std::vector<std::string>;
    for (const std::string &n : *g_recursion)
        if (n == name)
            return 1;
    g_recursion->push_back(name);
    return 0;
}

void loader_collapserecurse(void) {
    if (g_recursion && !g_recursion->empty())
        g_recursion->pop_back();
}

// When a cache already exists it is used as it is and not marked bulk, so the matching end call
// leaves it to its maker.
void jpatcher_bulk_load_begin(void) {
    if (!g_cache) {
        g_cache = new JsonCache;
        g_cache->bulk = true;
    }
}

void jpatcher_bulk_load_end(void) {
    if (g_cache && g_cache->bulk)
        cache_free();
}

// Makes a jpatcher from the "patcher" dictionary inside the document. The document stays the
// caller's, but its inner dictionary is changed in place to carry this load's arguments, file and
// namespace.
object *jpatcher_load_fromdictionary_namespace(const char *name, int16_t path,
                                               dictionary *document, qlong argc, atom *argv,
                                               symbol *name_space) {
    object *found = nullptr;
    if (!document ||
        dictionary_getdictionary(document, gensym("patcher"), &found) != QERR_NONE || !found) {
        error("patcher file %s missing patcher!", name ? name : "");
        return nullptr;
    }
    auto *d = reinterpret_cast<dictionary *>(found);
    // Entries are deleted before they are set because a cached document serves several loads. If
    // one box loads the file with arguments 1 2 and the next with none, the second would otherwise
    // inherit 1 2.
    dictionary_deleteentry(d, gensym("arguments"));
    if (argc > 0 && argv)
        dictionary_appendatoms(d, gensym("arguments"), argc, argv);
    if (name && path) {
        dictionary_deleteentry(d, gensym("filename"));
        dictionary_appendsym(d, gensym("filename"), gensym(name));
        dictionary_deleteentry(d, gensym("vol"));
        dictionary_appendlong(d, gensym("vol"), path);
    }
    dictionary_deleteentry(d, gensym("classnamespace"));
    const bool no_space = !name_space || !name_space->name[0];
    dictionary_appendsym(d, gensym("classnamespace"), no_space ? gensym("box") : name_space);
    atom a;
    atom_setobj(&a, d);
    return static_cast<object *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 1, &a));
}

object *jpatcher_load_fromdictionary(const char *name, int16_t path, dictionary *document,
                                     qlong argc, atom *argv) {
    return jpatcher_load_fromdictionary_namespace(name, path, document, argc, argv, nullptr);
}

object *jpatcher_load_frombuffer_namespace(const char *name, int16_t path, const char *text,
                                           qlong length, qlong argc, atom *argv,
                                           symbol *name_space) {
    object *reader = jsonreader_new();
    if (!reader)
        return nullptr;
    atom value{};
    // Counted before the parse, so a text that fails to parse counts too, while a document taken
    // from the cache does not.
    g_parses++;
    const qerr err = jsonreader_parse_len(reader, text, length, &value);
    if (err != QERR_NONE) {
        char why[JSONREADER_ERRORSTRING_MAX] = "";
        // The message is taken while the reader still exists, since it is asked of the reader;
        // only then is the reader freed.
        jsonreader_errorstring(reader, text, why);
        object_free(reader);
        error("error parsing patcher file %s", name ? name : "");
        error("%s", why);
        return nullptr;
    }
    object_free(reader);
    // Valid JSON need not be a dictionary: a bare number leaves parsed null, and an object of
    // another class is freed here before the error is posted.
    object *parsed = value.a_type == ATOM_OBJ ? value.a_w.w_obj : nullptr;
    if (!parsed || object_classname(parsed) != gensym("dictionary")) {
        if (parsed)
            object_free(parsed);
        error("patcher file %s missing patcher!", name ? name : "");
        return nullptr;
    }
    auto *document = reinterpret_cast<dictionary *>(parsed);
    object *result =
        jpatcher_load_fromdictionary_namespace(name, path, document, argc, argv, name_space);
    // With a name and a running cache, the cache takes the document over and frees it later, even
    // if no patcher came of it. Text without a name has no key to be found by, so its document is
    // freed at once.
    if (name && g_cache)
        g_cache->documents.emplace(cache_key(name, path), document);
    else
        object_free(parsed);
    return result;
}

// Empty or null text is no error here: it makes a blank patcher without parsing, and the name,
// path and arguments go unused.
object *jpatcher_load_frombuffer(const char *name, int16_t path, const char *text, qlong length,
                                 qlong argc, atom *argv) {
    if (text && length > 0)
        return jpatcher_load_frombuffer_namespace(name, path, text, length, argc, argv,
                                                  gensym("box"));
    return static_cast<object *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr));
}

// Sniffs the file, then takes its document from the cache or reads and parses it. The load that
// finds no cache makes one and frees it at the end. Boxes loaded in between share it: a patcher
// using one abstraction in 50 boxes costs two parses, its own and the abstraction's.
object *jpatcher_load_namespace(const char *name, int16_t path, qlong argc, atom *argv,
                                symbol *name_space) {
    if (!name || !jpatcher_dictionaryfile_isjpatcher(name, path))
        return nullptr;
    g_depth++;
    object *result = nullptr;
    bool made_cache = false;
    if (g_cache) {
        auto it = g_cache->documents.find(cache_key(name, path));
        if (it != g_cache->documents.end()) {
            result = jpatcher_load_fromdictionary_namespace(name, path, it->second, argc, argv,
                                                            name_space);
            g_depth--;
            return result;
        }
    } else {
        g_cache = new JsonCache;
        made_cache = true;
    }
    handle text = nullptr;
    const qerr err = qor::json_readtext_file(name, path, &text);
    if (err != QERR_NONE) {
        error("can't load patcher: error %d opening %s", int(err), name);
    } else {
        // The length runs to the first zero byte, so the text handle has to be zero-terminated.
        const qlong size = qlong(std::strlen(*text));
        result = jpatcher_load_frombuffer_namespace(name, path, *text, size, argc, argv, name_space);
        sysmem_freehandle(text);
    }
    if (made_cache)
        cache_free();
    g_depth--;
    return result;
}

object *jpatcher_load(const char *name, int16_t path, qlong argc, atom *argv) {
    return jpatcher_load_namespace(name, path, argc, argv, gensym("box"));
}

// Loads a patcher from memory as a full load: g_inload is set before parsing, so files that its
// boxes load through lowload_type count as nested and leave the load bangs to this call.
object *lowload_jpatcher_frombuffer(const char *text, qlong length) {
    const bool nested = g_inload;
    g_inload = true;
    object *result =
        jpatcher_load_frombuffer_namespace(nullptr, 0, text, length, 0, nullptr, gensym("box"));
    lowload_postload(result, nested);
    return result;
}

object *lowload_jpatcher_frombuffer_withobexprototype(const char *text, qlong length,
                                                      struct _hashtab *prototype) {
    // The patcher consumes the slot when it is made; a load that makes
    // none must not hand this table to whatever patcher comes next.
    symbol *slot = gensym("##nextobexprototype##");
    object *previous = slot->thing;
    // The slot has to be filled before the load, because the patcher is made inside that call. The
    // former value is put back afterwards, so calls may nest.
    slot->thing = reinterpret_cast<object *>(prototype);
    object *result = lowload_jpatcher_frombuffer(text, length);
    slot->thing = previous;
    return result;
}

// Ends a load. A nested one does nothing, leaving the load bangs until the outermost patcher is
// complete.
void lowload_postload(object *x, qlong nested) {
    if (nested)
        return;
    // Cleared before the load bangs run, so a file that a load bang opens is an outermost load of
    // its own and gets its own load bangs.
    g_inload = false;
    const qor::LoadingHooks &hooks = qor::loading_hooks();
    // While load bangs are suspended, neither is the patcher banged nor the queue cleared.
    if (hooks.loadbang_suspended && hooks.loadbang_suspended() > 0)
        return;
    if (x && hooks.loadbang_patcher)
        hooks.loadbang_patcher(x);
    if (hooks.loadbang_clearqueue)
        hooks.loadbang_clearqueue();
}

// The path the file loaders here end in: choose the reading, check for recursion, read, tell the
// result its file, then run lowload_postload. Unknown types and devices leave before the recursion
// check, so they never enter the name list.
object *lowload_type(const char *name, int16_t path, uint32_t type, qlong argc, atom *argv,
                     qlong editor) {
    if (!name)
        return nullptr;
    const Reading reading = reading_for(name, path, type);
    if (reading == Reading::none)
        return nullptr;
    if (reading == Reading::device)
        return qor::lowload_qdev(name, path);
    if (loader_checkrecurse(name)) {
        // Said on the box that names the file, when a box is being made.
        object *box = gensym("#B")->thing;
        object_error(box, "patcher attempting to load itself: %s", name);
        object_error(box, "perhaps you have mistakenly named a patcher file the same name as an "
                          "object it contains. this is not permitted.");
        return nullptr;
    }
    const bool nested = g_inload;
    // Only an outermost load clears the queue; a nested one would drop what the enclosing load has
    // queued so far.
    if (!nested) {
        const qor::LoadingHooks &hooks = qor::loading_hooks();
        const bool suspended = hooks.loadbang_suspended && hooks.loadbang_suspended() > 0;
        if (!suspended && hooks.loadbang_clearqueue)
            hooks.loadbang_clearqueue();
        g_inload = true;
    }
    object *result = nullptr;
    qlong mode = 0;
    if (reading == Reading::patcher) {
        result = jpatcher_load_namespace(name, path, argc, argv, gensym("box"));
    } else {
        // The mode given to the "filename" method is 1 for a binary document and 0 for a text or
        // JSON one.
        mode = reading == Reading::binary ? 1 : 0;
        // Asked before reading and whatever the editor argument says, because the call itself
        // makes the application show the page; its result then turns the text fallback off.
        const bool page = documentation_page(name, path, type);
        result = read_legacy(name, path, reading == Reading::binary, argc, argv,
                             editor != 0 && !page);
    }
    // Runs before lowload_postload so that the object knows its file by the time its load bangs
    // fire. Objects without a "filename" method are skipped.
    if (result && zgetfn(result, gensym("filename")))
        object_method(result, gensym("filename"), name, qlong(path), mode);
    loader_collapserecurse();
    lowload_postload(result, nested);
    return result;
}

// The entry for opening a document by itself: it sets the default path, starts a new recursion
// list and allows the text editor. primload_type and intload_type do none of the first two, so
// files loaded through them are checked against those already being loaded.
object *fileload_extended(const char *name, int16_t path, uint32_t type, qlong argc, atom *argv,
                          qlong *flag) {
    if (flag)
        *flag = 0;
    if (!name)
        return nullptr;
    char copy[PATH_FILENAME_MAX];
    // Names that do not fit in PATH_FILENAME_MAX bytes are cut here, and the cut name is what gets
    // loaded.
    strncpy_zero(copy, name, sizeof copy);
    path_setdefault(path, 0);
    if (!type)
        type = qor::fileformat_listedtype(copy, path);
    loader_startrecursecheck();
    return lowload_type(copy, path, type, argc, argv, 1);
}

object *fileload_type(const char *name, int16_t path, uint32_t type) {
    atom args[ARGPAD_COUNT];
    crosshatch(args);
    return fileload_extended(name, path, type, ARGPAD_COUNT, args, nullptr);
}

object *fileload(const char *name, int16_t path) { return fileload_type(name, path, 0); }

// With reuse set, a window already showing the file is returned without loading anything; if none
// is found, the file is loaded as usual.
object *fileload_unique(const char *name, int16_t path, uint32_t type, qlong reuse) {
    if (reuse)
        if (object *open = qor::loader_findtoplevelwindow(name, path))
            return open;
    return fileload_type(name, path, type);
}

// Unlike fileload_type, this passes 0 for the editor, so a file that is no document gives null and
// is not shown as text.
object *primload_type(const char *name, int16_t path, uint32_t type) {
    if (!name)
        return nullptr;
    if (!type)
        type = qor::fileformat_listedtype(name, path);
    atom args[ARGPAD_COUNT];
    crosshatch(args);
    return lowload_type(name, path, type, ARGPAD_COUNT, args, 0);
}

object *primload(const char *name, int16_t path) { return primload_type(name, path, 0); }

object *intload_type(const char *name, int16_t path, uint32_t type, qlong flags, qlong argc,
                     atom *argv, qlong editor) {
    (void)flags;
    atom padded[ARGPAD_COUNT];
    qlong count = 0;
    // The arguments are padded into a local array, and the load gets the count that argpad sets,
    // not the caller's argc.
    argpad(argc, argv, &count, padded);
    return lowload_type(name, path, type, count, padded, editor);
}

object *intload(const char *name, int16_t path, qlong flags, qlong argc, atom *argv,
                qlong editor) {
    uint32_t types[TYPELIST_MAX];
    int16_t count = 0;
    typelist_make(types, TYPELIST_DOCUMENTS, &count);
    uint32_t type = qor::fileformat_listedtype(name, path);
    // A type outside the document list is refused before the file is read, so nothing is shown as
    // text for it either.
    if (!typelist_included(type, types, count))
        return nullptr;
    return intload_type(name, path, type, flags, argc, argv, editor);
}

} // extern "C"
