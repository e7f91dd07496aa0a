/*
** midiaudio/plugins/jpluginwrapper.cpp
** The plug-in wrapper's life: creation from a format, a name, a folder,
** a path or identifier and a unique id; prepare and release; the audio
** thread's perform; and freeing, which never deletes an instance a
** running perform still holds.
*/
#include "midiaudio/plugins/jpluginwrapper.h"

#include "midiaudio/plugins/plugin_formats.h"
#include "midiaudio/plugins/plugin_messages.h"
#include "midiaudio/plugins/scan_cache.h"
#include "midiaudio/plugins/wrapper_interface.h"

#include "core/classes/class_record.h"
#include "qor/class.h"
#include "qor/lockfreequeue.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/translation.h"
#include "runtime/startup/qor_application.h"

#include <cstring>
#include <mutex>
#include <new>
#include <thread>

using qor::plugins::WrapperInterface;

namespace {

qorclass *g_class = nullptr;

constexpr double kInitialRate = 44100;
constexpr int kInitialBlockSize = 256;
// Room for a block's MIDI events, reserved at prepare so that perform
// never allocates.
constexpr int kMidiReserve = 16384;

// The plug-in's types: from a file the path names, else from the file of
// the plug-in's name in the folder, else from an identifier its format
// knows as its own.
bool find_types(jpluginwrapper *x, const char *name, short path, const juce::String &where,
                juce::OwnedArray<juce::PluginDescription> &types) {
    const juce::String format = juce::String::fromUTF8(x->formatname->name);
    juce::File file;
    if (where.isNotEmpty() && juce::File::isAbsolutePath(where) && juce::File(where).exists())
        file = juce::File(where);
    else if (where.isNotEmpty() && !juce::File::isAbsolutePath(where) &&
             x->format->fileMightContainThisPluginType(where)) {
        x->format->findAllTypesForFile(types, where);
    }
    if (types.isEmpty()) {
        if (file == juce::File()) {
            file = qor::QorApplication::getJuceFileFromQorPath(path, name);
            if (file == juce::File() || !file.exists()) {
                error(str_tr("%s: plugin file not found"), name);
                return false;
            }
        }
        x->format->findAllTypesForFile(types, file.getFullPathName());
    }
    if (types.isEmpty()) {
        error(str_tr("%s: no format %s exists"), name, x->formatname->name);
        return false;
    }
    return true;
}

const juce::PluginDescription *type_with_id(const juce::OwnedArray<juce::PluginDescription> &types,
                                            long uid) {
    if (uid != 0)
        for (const juce::PluginDescription *d : types)
            if (d->uniqueId == int(uid))
                return d;
    return nullptr;
}

// An id that the file's cached entries do not hold may name a class of the
// same module that was never scanned: the file is asked again, quietly,
// since the cached entry still serves when it cannot be read or has no
// class of that id. The types are kept only when one has the id.
const juce::PluginDescription *scan_for_id(juce::AudioPluginFormat &format,
                                           const juce::String &file, long uid,
                                           juce::OwnedArray<juce::PluginDescription> &types) {
    if (format.fileMightContainThisPluginType(file))
        format.findAllTypesForFile(types, file);
    if (const juce::PluginDescription *d = type_with_id(types, uid))
        return d;
    types.clear();
    return nullptr;
}

// The description to instantiate: the cached one, unless the id asks for
// a class of its module that the cache lacks; else the scanned type of
// the id, or the first type. One that was scanned joins the cache. Null,
// with the error posted, when the plug-in has no types.
std::unique_ptr<juce::PluginDescription>
choose_description(jpluginwrapper *x, const char *name, short path, const juce::String &where,
                   long uid, juce::OwnedArray<juce::PluginDescription> &types, bool &issynth) {
    const juce::String format = x->format->getName();
    std::unique_ptr<juce::PluginDescription> chosen;
    if (where.isNotEmpty())
        chosen =
            qor::plugins::scan_cache_lookup(format, where, juce::String::fromUTF8(name), int(uid));
    if (chosen && uid != 0 && chosen->uniqueId != int(uid))
        if (const juce::PluginDescription *found =
                scan_for_id(*x->format, chosen->fileOrIdentifier, uid, types)) {
            chosen = std::make_unique<juce::PluginDescription>(*found);
            qor::plugins::scan_cache_add(format, *chosen);
        }
    if (chosen) {
        issynth = types.isEmpty() ? chosen->isInstrument : types[0]->isInstrument;
        return chosen;
    }
    if (!find_types(x, name, path, where, types))
        return nullptr;
    const juce::PluginDescription *pick = type_with_id(types, uid);
    chosen = std::make_unique<juce::PluginDescription>(pick ? *pick : *types[0]);
    issynth = types[0]->isInstrument;
    qor::plugins::scan_cache_add(format, *chosen);
    return chosen;
}

hashtab *type_table(const juce::OwnedArray<juce::PluginDescription> &types) {
    hashtab *t = hashtab_new(0);
    for (const juce::PluginDescription *d : types)
        hashtab_storelong(t, gensym(d->name.toRawUTF8()), d->uniqueId);
    return t;
}

void record_instance(jpluginwrapper *x, juce::AudioPluginInstance &p, bool issynth) {
    x->producesmidi = p.producesMidi();
    x->acceptsmidi = p.acceptsMidi();
    x->parametercount = p.getParameters().size();
    x->programcount = p.getNumPrograms();
    x->haseditor = p.hasEditor();
    x->issynth = issynth;
    x->initialdelay = p.getLatencySamples();
    p.enableAllBuses();
    x->savesuserpresets = qor::plugins::can_save_user_presets(p);
}

void clear_fields(jpluginwrapper *x) {
    new (&x->instance) std::atomic<juce::AudioPluginInstance *>(nullptr);
    new (&x->processing) std::atomic<char>(0);
    x->format = nullptr;
    x->listener = nullptr;
    x->editorwindow = x->editorcomponent = nullptr;
    x->dirty = x->acceptsmidi = x->producesmidi = x->haseditor = x->issynth = 0;
    x->listwindow = 1;
    x->parametercount = x->programcount = x->initialdelay = 0;
    x->uniqueid = 0;
    x->idtab = nullptr;
    x->presetformat = nullptr;
    x->savesuserpresets = x->prepared = 0;
    x->midi = nullptr;
    x->views = nullptr;
}

void *jpluginwrapper_new(symbol *formatname, const char *name, short path, object *owner,
                         const char *where_text, long uid) {
    if (!formatname)
        formatname = gensym("");
    if (!name)
        name = "";
    juce::AudioPluginFormat *format = qor::plugins::find_format(formatname->name);
    if (!format) {
        object_error(owner, str_tr("%s: not a valid plug-in format"), formatname->name);
        return nullptr;
    }
    auto *x = static_cast<jpluginwrapper *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    clear_fields(x);
    x->formatname = formatname;
    x->owner = owner;
    x->format = format;
    x->presetformat = qor::plugins::find_preset_format(formatname);
    const juce::String where = juce::String::fromUTF8(where_text ? where_text : "");
    x->title = gensym(where.isNotEmpty() ? where_text : name);

    juce::OwnedArray<juce::PluginDescription> types;
    bool issynth = false;
    std::unique_ptr<juce::PluginDescription> chosen =
        choose_description(x, name, path, where, uid, types, issynth);
    if (!chosen) {
        object_free(x);
        return nullptr;
    }

    juce::String failure;
    std::unique_ptr<juce::AudioPluginInstance> made =
        qor::plugins::format_manager().createPluginInstance(*chosen, kInitialRate,
                                                            kInitialBlockSize, failure);
    if (!made) {
        error(str_tr("%s (format %s): failed to instantiate, error: %s"), name, formatname->name,
              failure.toRawUTF8());
        object_free(x);
        return nullptr;
    }
    if (types.size() >= 2)
        x->idtab = type_table(types);
    x->listener = new WrapperInterface(owner);
    made->addListener(x->listener);
    made->setPlayHead(x->listener);
    record_instance(x, *made, issynth);
    x->midi = new juce::MidiBuffer();
    x->instance.store(made.release());
    return object_register(gensym("nobox"), symbol_unique(), x);
}

} // namespace

namespace qor::plugins {

juce::AudioPluginInstance *instance_of(jpluginwrapper *x) { return x->instance.load(); }

void prepare(jpluginwrapper *x, long rate, long size, long doubleprecision) {
    juce::AudioPluginInstance *p = instance_of(x);
    if (!p)
        return;
    if (x->prepared) {
        p->releaseResources();
        x->prepared = 0;
    }
    p->setProcessingPrecision(doubleprecision ? juce::AudioProcessor::doublePrecision
                                              : juce::AudioProcessor::singlePrecision);
    p->setRateAndBufferSizeDetails(double(rate), int(size));
    p->prepareToPlay(double(rate), int(size));
    x->midi->ensureSize(kMidiReserve);
    x->parametercount = p->getParameters().size();
    x->prepared = 1;
}

void unprepare(jpluginwrapper *x) {
    juce::AudioPluginInstance *p = instance_of(x);
    if (p && x->prepared)
        p->releaseResources();
    x->prepared = 0;
}

// The queue's records all fall at sample 0, so each one belongs after
// every event already there: a channel message is appended in the
// buffer's own packing (sample position as int32, size as uint16, the
// bytes), with no walk over the earlier events. The rarer bytes take the
// toolkit's own rule for their length, which at sample 0 appends as well.
void fill_midi_from_queue(juce::MidiBuffer &midi, lockfreequeue *in) {
    uint8_t record[4];
    while (lockfreequeue_pop(in, record) == LOCKFREEQUEUE_OK) {
        const uint8_t status = record[0];
        const int size = (status & 0xE0) == 0xC0 ? 2 : 3;
        if (status < 0x80 || status >= 0xF0) {
            midi.addEvent(record, size, 0);
            continue;
        }
        // Written straight into the buffer's storage: bytes gathered on the
        // stack and copied on would be read back wider than they were
        // written, which stalls the copy on every event.
        constexpr int kHead = int(sizeof(int32_t) + sizeof(uint16_t));
        const int at = midi.data.size();
        midi.data.resize(at + kHead + size);
        uint8_t *d = midi.data.getRawDataPointer() + at;
        const int32_t position = 0;
        const uint16_t length = uint16_t(size);
        std::memcpy(d, &position, sizeof position);
        std::memcpy(d + sizeof position, &length, sizeof length);
        d[kHead] = record[0];
        d[kHead + 1] = record[1];
        if (size == 3)
            d[kHead + 2] = record[2];
    }
}

template <typename Sample>
void perform(jpluginwrapper *x, Sample **channels, long nchannels, long frames,
             lockfreequeue *in, lockfreequeue *out) {
    x->processing.store(1);
    juce::AudioPluginInstance *p = x->instance.load();
    const bool runs = p && x->prepared &&
                      (sizeof(Sample) == sizeof(float) || p->supportsDoublePrecisionProcessing());
    if (runs) {
        juce::AudioBuffer<Sample> buffer(channels, int(nchannels), int(frames));
        juce::MidiBuffer &midi = *x->midi;
        midi.clear();
        if (in)
            qor::plugins::fill_midi_from_queue(midi, in);
        p->processBlock(buffer, midi);
        if (out)
            for (const juce::MidiMessageMetadata event : midi) {
                uint8_t sent[4] = {0, 0, 0, 0};
                for (int i = 0; i < 3 && i < event.numBytes; ++i)
                    sent[i] = event.data[i];
                lockfreequeue_push(out, sent);
            }
    }
    x->processing.store(0);
}

template void perform<float>(jpluginwrapper *, float **, long, long, lockfreequeue *,
                             lockfreequeue *);
template void perform<double>(jpluginwrapper *, double **, long, long, lockfreequeue *,
                              lockfreequeue *);

} // namespace qor::plugins

extern "C" {

void jpluginwrapper_free(jpluginwrapper *x) {
    // Perform marks itself busy before it reads the pointer, and this side
    // clears the pointer before it reads the mark: with both orderings
    // sequentially consistent, one of the two always sees the other.
    juce::AudioPluginInstance *p = x->instance.exchange(nullptr);
    while (x->processing.load() != 0)
        std::this_thread::yield();
    qor::plugins::close_editor(x);
    qor::plugins::drop_editor_views(x);
    if (p) {
        if (x->prepared)
            p->releaseResources();
        x->prepared = 0;
        p->removeListener(x->listener);
        p->setPlayHead(nullptr);
        delete p;
    }
    delete x->listener;
    x->listener = nullptr;
    if (x->idtab)
        hashtab_chuck(x->idtab);
    x->idtab = nullptr;
    delete x->midi;
    x->midi = nullptr;
}

void jpluginwrapper_initclass(void) {
    static std::once_flag once;
    std::call_once(once, [] {
        qorclass *c = class_new("jpluginwrapper", qor::as_method(jpluginwrapper_new),
                                qor::as_method(jpluginwrapper_free), sizeof(jpluginwrapper),
                                nullptr, ATOM_CANT, 0);
        if (!c)
            return;
        qor::plugins::wrapper_interface_prepare();
        qor::plugins::add_messages(c);
        class_register(gensym("nobox"), c);
        g_class = c;
    });
}

} // extern "C"
