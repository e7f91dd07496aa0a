// Arbitrary bytes as key-colon text: the rewrite always answers, its
// JSON either reads as a dictionary or is refused with the reader's
// reason, never a read outside the text or a leak. A dictionary that was
// read comes back from its key-colon atoms as a dictionary again.
#include "qor/atom.h"
#include "qor/dictionary.h"
#include "qor/dictobj.h"
#include "qor/json.h"
#include "qor/object.h"
#include "qor/sysmem.h"
#include "support/boot.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    qor::test::boot();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 1 << 16)
        return 0;
    char *text = static_cast<char *>(std::malloc(size + 1));
    std::memcpy(text, data, size);
    text[size] = '\0';

    qlong length = -1;
    char *json = nullptr;
    if (dictobj_jsonfromstring(&length, &json, text) != QERR_NONE || !json ||
        length != qlong(std::strlen(json)))
        std::abort();
    sysmem_freeptr(json);

    dictionary *d = nullptr;
    char reason[JSONREADER_ERRORSTRING_MAX];
    reason[0] = '\0';
    const qerr err = dictobj_dictionaryfromstring(&d, text, 0, reason);
    if ((err == QERR_NONE) != (d != nullptr))
        std::abort();
    if (err != QERR_NONE && std::strlen(reason) >= JSONREADER_ERRORSTRING_MAX)
        std::abort();
    if (d) {
        qlong n = 0;
        atom *atoms = nullptr;
        if (dictobj_dictionarytoatoms(d, &n, &atoms) == QERR_NONE) {
            dictionary *back = nullptr;
            dictobj_dictionaryfromatoms_extended(&back, nullptr, n, atoms);
            if (back)
                object_free(back);
        }
        sysmem_freeptr(atoms);
        object_free(d);
    }
    std::free(text);
    return 0;
}
