// Feeds arbitrary bytes to what the search panel reads from outside: a
// line a script printed, turned into atoms; the name and URL a page asks
// with, checked before anything opens; a web application's version text,
// compared with the installed one, and a path made into a file URL.
#include "browser/windows/node_script.h"
#include "browser/windows/sidebarsearch.h"
#include "browser/windows/unibrowser.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size);
    qor::browser::nodescript_line_atoms(text);
    const size_t half = text.size() / 2;
    const std::string a = text.substr(0, half), b = text.substr(half);
    qor::browser::searchhandler_plainname(text.c_str());
    qor::browser::searchhandler_isownpage(a, b);
    qor::browser::unibrowser_versioncompare(a, b);
    qor::browser::unibrowser_fileurl(text);
    qor::browser::unibrowser_page(a, b, text);
    return 0;
}
