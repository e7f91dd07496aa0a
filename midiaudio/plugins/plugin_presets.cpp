/*
** midiaudio/plugins/plugin_presets.cpp
** Preset files and state blobs. A preset file holds exactly the bytes of
** the plug-in's state, no header: the full state for a bank and for any
** "VST3" preset, else the current program's. A blob is the same bytes in
** the toolkit's memory-block text form: the byte count in decimal, ".",
** then six bits a character, least significant first, from the characters
** ".", "A"-"Z", "a"-"z", "0"-"9", "+".
*/
#include "midiaudio/plugins/plugin_formats.h"
#include "midiaudio/plugins/plugin_messages.h"

#include "core/classes/class_record.h"
#include "files/handles/sysfile_atomic.h"
#include "qor/class.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/sysfile.h"
#include "qor/sysmem.h"

#include <cstring>

namespace qor::plugins {

namespace {

constexpr size_t kMaxName = 2048;

bool full_state(jpluginwrapper *x, long bank) {
    return bank || juce::String::fromUTF8(x->formatname->name).equalsIgnoreCase("VST3");
}

juce::MemoryBlock state_of(jpluginwrapper *x, juce::AudioPluginInstance &p, long bank) {
    juce::MemoryBlock state;
    if (full_state(x, bank))
        p.getStateInformation(state);
    else
        p.getCurrentProgramStateInformation(state);
    return state;
}

void give_state(jpluginwrapper *x, juce::AudioPluginInstance &p, long bank, const void *bytes,
                size_t size) {
    if (full_state(x, bank))
        p.setStateInformation(bytes, int(size));
    else
        p.setCurrentProgramStateInformation(bytes, int(size));
}

void presetfiletypes(jpluginwrapper *x, uint32_t *types, symbol **suffixes, short *count) {
    const PresetFormat *f = x->presetformat;
    *count = 0;
    if (!f)
        return;
    types[0] = f->programtype;
    suffixes[0] = f->programsuffix;
    *count = 1;
    if (f->hasbanks) {
        types[1] = f->banktype;
        suffixes[1] = f->banksuffix;
        *count = 2;
    }
}

void savepresetfile(jpluginwrapper *x, const char *name, short path, long bank) {
    juce::AudioPluginInstance *p = instance_of(x);
    if (!name || !*name || !p)
        return;
    if (can_save_user_presets(*p)) {
        save_user_preset(*p, juce::String::fromUTF8(name), true);
        return;
    }
    const juce::MemoryBlock state = state_of(x, *p, bank);
    const PresetFormat *f = x->presetformat;
    if (!f)
        return;
    const std::string file = preset_file_name(name, bank ? f->banksuffix->name : f->programsuffix->name);
    if (state.getSize() == 0)
        return;
    // Written whole beside the old file and put in its place, so a failed
    // save leaves the preset there was.
    if (qor::sysfile_writebytes_atomic(file.c_str(), path, bank ? f->banktype : f->programtype,
                                       state.getData(), state.getSize(), 0) != 0)
        error("%s: could not save the preset %s", x->title->name, file.c_str());
}

void loadpresetfile(jpluginwrapper *x, const char *name, short path, long bank) {
    juce::AudioPluginInstance *p = instance_of(x);
    if (!p || !name)
        return;
    if (can_save_user_presets(*p)) {
        load_user_preset(*p, juce::String::fromUTF8(name));
        return;
    }
    filehandle fh = nullptr;
    if (path_opensysfile(name, path, &fh, PATH_READ_PERM) != 0 || !fh)
        return;
    qlong size = 0;
    juce::MemoryBlock bytes;
    bool whole = sysfile_geteof(fh, &size) == 0 && size >= 0;
    if (whole && size > 0) {
        bytes.setSize(size_t(size));
        qlong got = size;
        whole = sysfile_read(fh, &got, bytes.getData()) == 0 && got == size;
    }
    sysfile_close(fh);
    if (whole)
        give_state(x, *p, bank, bytes.getData(), bytes.getSize());
}

void getpresetblobbase64(jpluginwrapper *x, long bank, uint64_t *length, char **text) {
    juce::AudioPluginInstance *p = instance_of(x);
    if (!p)
        return;
    const std::string blob = state_of(x, *p, bank).toBase64Encoding().toStdString();
    auto *out = static_cast<char *>(sysmem_newptr(qlong(blob.size() + 1)));
    if (!out)
        return;
    std::memcpy(out, blob.c_str(), blob.size() + 1);
    *text = out;
    *length = blob.size() + 1;
}

void setpresetblobbase64(jpluginwrapper *x, long bank, const char *text) {
    juce::AudioPluginInstance *p = instance_of(x);
    if (!p || !text)
        return;
    juce::MemoryBlock bytes;
    if (!decode_blob(text, bytes))
        return;
    give_state(x, *p, bank, bytes.getData(), bytes.getSize());
}

template <class F> void add(qorclass *c, F *fn, const char *name) {
    class_addmethod(c, qor::as_method(fn), name, ATOM_CANT, 0);
}

} // namespace

std::string preset_file_name(const char *name, const char *suffix) {
    std::string file(name, strnlen(name, kMaxName));
    const std::string ending = std::string(".") + suffix;
    const size_t at = file.find(ending);
    if (at != std::string::npos && at + ending.size() == file.size())
        return file;
    while (!file.empty() && file.back() == '.')
        file.pop_back();
    return file + ending;
}

bool decode_blob(const char *text, juce::MemoryBlock &out) {
    // The toolkit's decoder makes a block of the declared size before it
    // reads a character: a count beyond what the characters can carry is
    // refused here, so a short text cannot ask for gigabytes.
    const char *dot = std::strchr(text, '.');
    if (!dot || dot == text)
        return false;
    size_t declared = 0;
    for (const char *c = text; c < dot; ++c) {
        if (*c < '0' || *c > '9' || declared > (SIZE_MAX - 9) / 10)
            return false;
        declared = declared * 10 + size_t(*c - '0');
    }
    const size_t characters = std::strlen(dot + 1);
    if (declared > characters / 4 * 3 + (characters % 4 * 6) / 8)
        return false;
    juce::MemoryBlock decoded;
    if (!decoded.fromBase64Encoding(juce::StringRef(text)))
        return false;
    out = std::move(decoded);
    return true;
}

void add_preset_messages(qorclass *c) {
    add(c, presetfiletypes, "presetfiletypes");
    add(c, savepresetfile, "savepresetfile");
    add(c, loadpresetfile, "loadpresetfile");
    add(c, getpresetblobbase64, "getpresetblobbase64");
    add(c, setpresetblobbase64, "setpresetblobbase64");
}

} // namespace qor::plugins
