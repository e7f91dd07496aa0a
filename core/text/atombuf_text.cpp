/*
** core/text/atombuf_text.cpp
** Atom buffers as text: box text and message-box contents parsed into a
** buffer (however many atoms the text holds) and written back.
*/
#include "core/text/binbuf_internal.h"
#include "qor/atom.h"
#include "qor/sysmem.h"

namespace qor {
namespace {

// The first scratch holds this many atoms; longer texts double it.
constexpr qlong kTextAtoms = BINBUF_MESSAGE_MAX;

// Parses the whole text into one growing block of atoms.
atombuf *parse_text(const char *text, qlong len, qlong flags) {
    // Both blocks are scratch and are released on every path below; the result is a separate copy
    // made by atombuf_new().
    char *token = static_cast<char *>(sysmem_newptr(ATOMTEXT_TOKEN_SIZE));
    qlong capacity = kTextAtoms;
    auto atoms = static_cast<atom *>(sysmem_newptr(capacity * qlong(sizeof(atom))));
    atombuf *made = nullptr;
    if (token && atoms) {
        char *cursor = const_cast<char *>(text);
        qlong pos = 0, n = 0;
        bool ok = true;
        atom a;
        // The test of len comes first, so a null text, which the caller pairs with length 0, is
        // not read.
        while (len > 0 && readatom_flags(token, &cursor, &pos, len, &a, flags)) {
            if (n == capacity) {
                auto grown = static_cast<atom *>(
                    sysmem_resizeptr(atoms, 2 * capacity * qlong(sizeof(atom))));
                // `atoms` is replaced only after a successful resize, so on failure it still names
                // the block to be freed below. The atoms parsed so far are then dropped and the
                // result is null.
                if (!grown) {
                    ok = false;
                    break;
                }
                atoms = grown;
                capacity *= 2;
            }
            atoms[n++] = a;
        }
        // The scratch may be up to twice as large as needed; the copy holds exactly n atoms. Empty
        // text gives an empty buffer, not null.
        if (ok)
            made = atombuf_new(n, atoms);
    }
    sysmem_freeptr(token);
    sysmem_freeptr(atoms);
    return made;
}

} // namespace
} // namespace qor

using namespace qor;

extern "C" {

qerr atombuf_text(atombuf **ab, handle text, qlong len) {
    return atombuf_text_flags(ab, text, len, 0);
}

qerr atombuf_text_flags(atombuf **ab, handle text, qlong len, qlong flags) {
    if (!ab)
        return 1;
    // The old buffer is gone before parsing starts, so a failure leaves *ab null and returns 1.
    atombuf_free(*ab);
    const char *t = text ? *text : nullptr;
    if (!t || len < 0)
        len = 0;
    *ab = parse_text(t, len, flags);
    return *ab ? 0 : 1;
}

qerr atombuf_totext(atombuf *ab, handle h, qlong *size) {
    return atombuf_totext_flags(ab, h, size, 0);
}

qerr atombuf_totext_flags(atombuf *ab, handle h, qlong *size, qlong flags) {
    if (size)
        *size = 0;
    if (!h)
        return 1;
    // The handle is unlocked because the sink may have to resize it; the former state is put back
    // before returning.
    const qlong waslocked = sysmem_lockhandle(h, 0);
    TextSink sink(h);
    bool ok = true;
    const qlong count = ab ? ab->a_argc : 0;
    // An empty or null buffer needs no piece and goes straight to finish(), which is then the only
    // step that can fail.
    char *piece = count > 0 ? static_cast<char *>(sysmem_newptr(kAtomPieceMax)) : nullptr;
    if (count > 0) {
        // The first request for room is four bytes an atom, so 100 atoms ask for 400.
        ok = piece != nullptr && sink.presize(4 * size_t(count));
        for (qlong i = 0; ok && i < count; ++i) {
            size_t n = atom_piece(ab->a_argv[i], flags, piece, kAtomPieceMax);
            ok = sink.add_piece(ab->a_argv[i], piece, n);
        }
    }
    sysmem_freeptr(piece);
    if (ok)
        ok = sink.finish();
    // After any failed step *size keeps the 0 set at the top, so a caller does not take a partial
    // length for a good one.
    if (!ok)
        sink.fail();
    else if (size)
        *size = qlong(sink.length());
    if (waslocked)
        sysmem_lockhandle(h, 1);
    return ok ? 0 : 1;
}

} // extern "C"
