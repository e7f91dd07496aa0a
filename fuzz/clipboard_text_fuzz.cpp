// Arbitrary bytes as clipboard text, which any program may put there: the
// kinds, the box count, the copied text, the legacy parse and the JSON
// read answer without a read outside the text, a crash or a leak; the
// text scans agree with the class's answers, and the legacy parse keeps
// only lines for "#" receivers.
#include "patcher/clipboard/clipboard_text.h"
#include "patcher/clipboard/patcher_clipboard.h"

#include "qor/atom.h"
#include "qor/binbuf.h"
#include "qor/clipboard.h"
#include "qor/dictionary.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "support/boot.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// Every line left in the parsed buffer starts with a "#" word.
void check_lines(binbuf *b) {
    qlong type_index = 0, value_offset = 0;
    atom a;
    bool first = true;
    while (binbuf_getatom(b, &type_index, &value_offset, &a) == 0) {
        if (first && (atom_gettype(&a) != ATOM_SYM || atom_getsym(&a)->name[0] != '#'))
            std::abort();
        first = atom_gettype(&a) == ATOM_SEMI;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    setenv("QOR_PRIVATE_CLIPBOARD", "1", 1); // never the display's, shared with other runs
    qor::test::boot();
    jclipboard_initclass();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // An exact-size copy, so that a read past the length is caught.
    char *bytes = static_cast<char *>(std::malloc(size ? size : 1));
    if (size)
        std::memcpy(bytes, data, size);
    const std::string_view view(bytes, size);
    const qlong kinds = qor::clipboard_textkinds(view);
    const qlong count = qor::clipboard_textobjectcount(view);
    std::string copied;
    qor::clipboard_textcopytext(view, copied);
    if (count < 0 || count > 2 || !(kinds == 1 || kinds == 3 || kinds == 5 || kinds == 17))
        std::abort();

    systemclip_puttext(bytes, qlong(size));
    object *clip = jclipboard_new();
    qlong length = 0;
    systemclip_gettext(&length, nullptr);
    // The class reads what the clipboard holds, which is the whole input
    // unless a zero byte or an invalid sequence ended or changed it.
    if (length == qlong(size) && (clipboard_datatypes(clip) & ~8) != kinds)
        std::abort();
    clipboard_objectcount(clip);
    handle h = sysmem_newhandle(0);
    clipboard_getcopytext(clip, h);
    sysmem_freehandle(h);
    binbuf *b = binbuf_new();
    short wrap = 1;
    clipboard_tobinbuf(clip, b, &wrap);
    check_lines(b);
    freeobject(reinterpret_cast<object *>(b));
    dictionary *d = nullptr;
    if (clipboard_todictionary(clip, &d) == 0 && d)
        object_free(d);
    object_free(clip);
    std::free(bytes);
    return 0;
}
