// Pages' URLs and titles into a web-view box's history, with back and
// forward between them, then its file written and read back. Whatever the
// bytes, the stack's position stays within it, no URL is listed twice, and
// a history of printable text makes a file the XML reader takes whole,
// with one element per entry.
#include "objects/web/jweb_history.h"
#include "support/boot.h"

#include "qor/atom.h"
#include "qor/linklist.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/xmltree.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace {

std::string g_file;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    qor::test::boot();
    jweb_history_init();
    char pattern[] = "/tmp/qor_jweb_history_fuzz_XXXXXX";
    if (!mkdtemp(pattern))
        std::abort();
    g_file = std::string(pattern) + "/history.xml";
    return 0;
}

// Lines of input: "<" back, ">" forward, else a page "url\ttitle".
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string in(reinterpret_cast<const char *>(data), size);
    JwebHistory h;
    jweb_history_setup(&h);
    bool printable = true;
    for (unsigned char c : in)
        printable = printable && ((c >= 0x20 && c < 0x7f) || c == '\n' || c == '\t');
    size_t at = 0;
    while (at <= in.size()) {
        size_t end = in.find('\n', at);
        if (end == std::string::npos)
            end = in.size();
        std::string line = in.substr(at, end - at);
        at = end + 1;
        if (line == "<" || line == ">") {
            symbol *s = line == "<" ? jweb_history_back(&h) : jweb_history_forward(&h);
            if (!s)
                continue;
            h.push = 0;
            line = s->name;
        }
        const size_t tab = line.find('\t');
        std::string url = line.substr(0, tab), title = tab == std::string::npos ? "" : line.substr(tab + 1);
        // The box hands over C text of at most 2,047 bytes.
        url = url.substr(0, std::strlen(url.c_str())).substr(0, 2047);
        char buffer[2049];
        std::memcpy(buffer, url.c_str(), url.size() + 1);
        jweb_history_add(&h, buffer, sizeof buffer, gensym(title.c_str()));
    }
    const qlong stack = h.stack ? linklist_getsize(h.stack) : 0;
    if (h.position < 0 || (stack > 0 && h.position >= stack) || (stack == 0 && h.position != 0))
        std::abort();
    const qlong entries = h.list ? linklist_getsize(h.list) : 0;
    std::set<symbol *> urls;
    for (qlong i = 0; i < entries; i++)
        if (!urls.insert(static_cast<JwebHistoryEntry *>(linklist_getindex(h.list, i))->url).second)
            std::abort();
    if (entries > 0) {
        std::filesystem::remove(g_file);
        atom name;
        atom_setsym(&name, gensym(g_file.c_str()));
        jweb_history_write(&h, nullptr, gensym("writehistory"), 1, &name);
        std::ifstream file(g_file, std::ios::binary);
        const std::string text(std::istreambuf_iterator<char>(file), {});
        if (printable) {
            xmltree_document *doc = xmltree_document_new();
            if (xmltree_document_read_frombuffer(doc, text.c_str(), qlong(text.size())) != 0)
                std::abort();
            linklist *found = xmltree_document_getelementsbytagname(&doc->d_node, gensym("history_entry"));
            if ((found ? linklist_getsize(found) : 0) != entries)
                std::abort();
            if (found)
                linklist_chuck(found);
            object_free(doc);
        }
    }
    jweb_history_clear(&h);
    return 0;
}
