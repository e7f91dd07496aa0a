// Any bytes as an operator's description: composing the hover help's
// markup never crashes, stays within 4,095 bytes and always parses with
// the markup layout engine.
#include "docs/hoverhelp/helpover.h"
#include "docs/markup/layout.h"
#include "docs/markup/markup.h"
#include "fuzz/fuzz_toolkit.h"
#include "support/boot.h"

#include "qor/object.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

bool g_ready = false;

void check(bool ok) {
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    qor::fuzz::start_toolkit_until_exit();
    qor::test::boot();
    markup_initclass();
    g_ready = true;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (!g_ready)
        LLVMFuzzerInitialize(nullptr, nullptr);
    // The first line names the operator, the rest describes it.
    const std::string input(reinterpret_cast<const char *>(data), size);
    const std::string text = input.substr(0, input.find('\0'));
    const size_t cut = text.find('\n');
    const std::string name = cut == std::string::npos ? text : text.substr(0, cut);
    const std::string description = cut == std::string::npos ? "" : text.substr(cut + 1);
    const std::string markup = qor::helpover_markup(name.c_str(), description.c_str());
    check(markup.size() <= HELPOVER_MARKUP_MAX);
    _layout *pass = layout_new();
    check(pass != nullptr);
    layout_initparsing(pass, markup.c_str(), nullptr);
    check(layout_parse(pass) == 1);
    object_free(pass);
    return 0;
}
