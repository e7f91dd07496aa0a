/*
** midiaudio/sequencing/midiseq_files.cpp
** "seq"'s files: standard MIDI files and its text sequence format, read
** and written on the main thread, and "dump".
**
** The text format is in seq_text.h.
**
** A new sequence is read into an object of its own and put in place under
** the scheduler's timer region, so a poll playing or recording on another
** thread never sees it half made; writing reads the sequence under the
** same region.
*/
#include "midiaudio/sequencing/midiseq.h"
#include "midiaudio/sequencing/seq_text.h"

#include "files/handles/sysfile_atomic.h"
#include "patcher/clipboard/clipboard_hooks.h"

#include "qor/atom.h"
#include "qor/binbuf.h"
#include "qor/defer.h"
#include "qor/filedialog.h"
#include "qor/locatefile.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/scheduler.h"
#include "qor/symbol.h"
#include "qor/sysfile.h"
#include "qor/sysmem.h"
#include "qor/systhread.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace qor::midi::seq {
namespace {

// Carries "read", "write" and "dump" from the message to the main thread, where a deferred handler
// takes a name from its arguments or a dialog and branches on the file type. midiseq_locate is the
// exception: it reads at once, in the caller's thread. A read fills a fresh sequence without
// holding up the scheduler and ends in replace_sequence, where the record's pointer is swapped. A
// write holds the timer region for as long as it uses the sequence.
constexpr uint32_t kMidi = 0x4D696469; // "Midi"
constexpr uint32_t kText = 0x54455854; // "TEXT"

// Holds the timer region of the record's scheduler: no poll runs meanwhile.
class PollsHeld {
public:
    // Falls back to the global scheduler when the object has none of its own. The region is held
    // until the end of the enclosing scope, so that scope should be kept short.
    explicit PollsHeld(t_midiseq *x) {
        scheduler *s = scheduler_fromobject(x);
        region = scheduler_get_timer_critical(s ? s : scheduler_getglobal());
        critical_enter(region);
    }
    ~PollsHeld() { critical_exit(region); }
    // A copy would leave the region a second time.
    PollsHeld(const PollsHeld &) = delete;
    PollsHeld &operator=(const PollsHeld &) = delete;

private:
    critical region;
};

// Takes ownership of fresh and frees the old sequence. The recording flag is left as it is, so
// bytes recorded afterwards go into the new sequence.
void replace_sequence(t_midiseq *x, t_jmidifile *fresh) {
    t_jmidifile *old = nullptr;
    {
        PollsHeld held(x);
        // What played from the old sequence stops with it.
        x->playing = 0;
        if (x->clock)
            clock_unset(x->clock);
        old = x->sequence;
        x->sequence = fresh;
    }
    // Freed after the region is left: once the pointer is swapped the record no longer leads to
    // the old sequence, and polls are held up only for the swap.
    if (old)
        object_free(old);
}

t_jmidifile *new_sequence() {
    return static_cast<t_jmidifile *>(object_new(gensym("nobox"), gensym("jmidifile")));
}

bool ends_with(const std::string &s, const char *suffix) {
    const size_t n = std::strlen(suffix);
    // The length is compared first, since the subtraction would wrap for a name shorter than the
    // suffix.
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

// Only these four spellings count as text. A name such as song.Txt is taken as MIDI and is written
// as song.Txt.mid.
bool is_text_name(const std::string &s) {
    return ends_with(s, ".txt") || ends_with(s, ".text") || ends_with(s, ".TXT") ||
           ends_with(s, ".TEXT");
}

qlong read_midi(t_midiseq *x, const char *name, int16_t path) {
    t_jmidifile *fresh = new_sequence();
    // The sequence in use is not touched until the read has succeeded, so after a failure it stays
    // and goes on playing.
    if (!fresh || jmidifile_read(fresh, name, path) != 0) {
        if (fresh)
            object_free(fresh);
        object_error(&x->ob, "%s: can't open", name);
        return 1;
    }
    replace_sequence(x, fresh);
    return 0;
}

qlong read_text(t_midiseq *x, const char *name, int16_t path) {
    binbuf *b = binbuf_new();
    if (!b)
        return 1;
    if (binbuf_read(b, name, path, 0) != 0) {
        object_error(&x->ob, "%s: read failed", name);
        freeobject(b);
        return 1;
    }
    t_jmidifile *fresh = new_sequence();
    if (!fresh) {
        freeobject(b);
        return 1;
    }
    object_post(&x->ob, "reading %s", name);
    qlong result = 0;
    // Unlike in read_midi, a failure here does not keep the old sequence: whatever fresh holds is
    // put in place below, and the caller still gets 1.
    if (!seq_text_read(b, fresh)) {
        object_error(&x->ob, "bad MIDI file (truncated)");
        result = 1;
    }
    freeobject(b);
    replace_sequence(x, fresh);
    return result;
}

// The type found by the search or the dialog chooses the reader, not the ending of the name.
qlong read_found(t_midiseq *x, const char *name, int16_t path, uint32_t type) {
    if (type == kText)
        return read_text(x, name, path);
    if (type == kMidi)
        return read_midi(x, name, path);
    object_error(&x->ob, "could not locate %s", name);
    return 1;
}

qlong read_named(t_midiseq *x, symbol *s) {
    char name[PATH_FILENAME_MAX];
    // The search works on a buffer of its own, so the error below can still show the name as it
    // was asked for.
    std::snprintf(name, sizeof name, "%s", s->name);
    int16_t path = 0;
    uint32_t type = 0;
    const uint32_t types[] = {kMidi, kText};
    if (locatefile_extended(name, &path, &type, types, 2) != 0) {
        object_error(&x->ob, "could not locate %s", s->name);
        return 1;
    }
    return read_found(x, name, path, type);
}

void do_read(t_midiseq *x, symbol *, short argc, atom *argv) {
    x->fileop = 0;
    // An empty symbol counts as no name and leads to the dialog.
    if (argc > 0 && argv && atom_gettype(argv) == ATOM_SYM && atom_getsym(argv) != gensym("")) {
        read_named(x, atom_getsym(argv));
        return;
    }
    char name[PATH_FILENAME_MAX] = "";
    int16_t path = 0;
    uint32_t type = 0;
    const uint32_t types[] = {kMidi, kText};
    // Nothing was chosen, so the handler ends without a message and the sequence stays.
    if (open_dialog(name, &path, &type, types, 2) != 0)
        return;
    read_found(x, name, path, type);
}

void write_text(t_midiseq *x, const char *name, int16_t path) {
    object_post(&x->ob, "writing: %s", name);
    std::string text;
    {
        // Held only while the text is built in memory; the slower writing to disk happens after
        // the scope, with polls running again.
        PollsHeld held(x);
        text = seq_text_write(x->sequence);
    }
    if (qor::sysfile_writebytes_atomic(name, path, kText, text.data(), text.size(), 0) != 0)
        object_error(&x->ob, "%s: can't create", name);
}

void write_midi(t_midiseq *x, std::string name, int16_t path, bool keep) {
    // The test is case-sensitive: take.MID becomes take.MID.mid.
    if (!ends_with(name, ".mid"))
        name += ".mid";
    qlong result = -1;
    {
        // Here the region spans the writing of the file too, because jmidifile_write reads the
        // sequence and writes it in one call.
        PollsHeld held(x);
        result = jmidifile_write(x->sequence, name.c_str(), path, keep);
    }
    if (result != 0)
        object_error(&x->ob, "%s: can't create", name.c_str());
}

bool is_number(const atom *a) {
    return atom_gettype(a) == ATOM_LONG || atom_gettype(a) == ATOM_FLOAT;
}

void do_write(t_midiseq *x, symbol *, short argc, atom *argv) {
    x->fileop = 0;
    std::string name;
    int16_t path = 0;
    uint32_t type = kMidi;
    bool keep = false;
    if (argc > 0 && argv && atom_gettype(argv) == ATOM_SYM && atom_getsym(argv) != gensym("")) {
        // The number that asks to keep the tracks follows the name when there is one; otherwise it
        // is the first argument, as in the branch below. It matters to MIDI files only, as
        // write_text does not take it.
        keep = argc > 1 && is_number(argv + 1) && atom_getfloat(argv + 1) != 0;
        const char *given = atom_getsym(argv)->name;
        char file[PATH_FILENAME_MAX] = "";
        // A full path names its folder; a bare name goes to the default folder.
        if (path_frompotentialpathname(given, &path, file) != 0 || !file[0]) {
            path = path_getdefault();
            std::snprintf(file, sizeof file, "%s", given);
        }
        name = file;
        // With a name given, its ending alone decides the format, and one without an ending is
        // written as MIDI.
        type = is_text_name(name) ? kText : kMidi;
    } else {
        keep = argc > 0 && argv && is_number(argv) && atom_getfloat(argv) != 0;
        char file[PATH_FILENAME_MAX];
        // The dialog proposes the creation argument, if that is not empty.
        std::snprintf(file, sizeof file, "%s",
                      x->filename && x->filename->name[0] ? x->filename->name : "Untitled.mid");
        const uint32_t types[] = {kMidi, kText};
        saveas_setselectedtype(kMidi);
        saveas_autoextension(1);
        // The dialog can change the type as well as the name, so the branch below follows the type
        // and not the ending.
        if (saveasdialog_extended(file, &path, &type, types, 2) != 0)
            return;
        name = file;
    }
    if (type == kText)
        write_text(x, name.c_str(), path);
    else
        write_midi(x, name, path, keep);
}

// Shows the bytes of a chosen file, not the sequence in memory, as decimal numbers, eight to a
// line. A standard MIDI file begins 77 84 104 100 0 0 0 6: "MThd" and the header's length.
void do_dump(t_midiseq *x, symbol *, short, atom *) {
    char name[PATH_FILENAME_MAX] = "";
    if (x->filename)
        std::snprintf(name, sizeof name, "%s", x->filename->name);
    int16_t path = 0;
    uint32_t type = 0;
    const uint32_t types[] = {kMidi};
    if (open_dialog(name, &path, &type, types, 1) != 0)
        return;
    toolfile *f = toolfile_new(name, path, 0);
    if (!f) {
        object_error(&x->ob, "%s: can't open", name);
        return;
    }
    std::string text;
    qlong n = 0;
    // A negative value marks the end of the file; bytes are 0 or more.
    for (qlong c; (c = toolfile_getc(f)) >= 0;) {
        text += std::to_string(c) + " ";
        if (++n % 8 == 0)
            text += "\n";
    }
    freeobject(f);
    // The editor is reached through a hook that may be unset, and then no text is shown.
    auto make = qor::clipboard_hooks().texteditor_new;
    object *editor = make ? make(&x->ob, 0) : nullptr;
    if (editor)
        object_method(editor, gensym("inserttext"), text.c_str(), gensym("utf-8"));
}

} // namespace
} // namespace qor::midi::seq

using namespace qor::midi::seq;

extern "C" {

void midiseq_rw(t_midiseq *x, symbol *s, qlong argc, atom *argv) {
    const bool write = s == gensym("write");
    // Set when the message arrives; the deferred handler puts it back to 0 as its first step.
    x->fileop = write ? 1 : 0;
    defer(x, reinterpret_cast<deferfn>(write ? do_write : do_read), s, short(argc), argv);
}

void midiseq_dump(t_midiseq *x) {
    defer(x, reinterpret_cast<deferfn>(do_dump), nullptr, 0, nullptr);
}

// midiseq_new relies on this not being deferred: a file named in the box is already in the
// sequence when the constructor returns.
qlong midiseq_locate(t_midiseq *x, symbol *name) {
    if (!x || !name || !name->name[0])
        return 1;
    return read_named(x, name);
}

} // extern "C"
