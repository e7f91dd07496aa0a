/*
** midiaudio/audio/jaudiowrapper.cpp
** The audio-device wrapper's life and messages. Every list of devices it
** hands out starts with "None", so index 0 always means no device; every
** query answers a fixed value ("none": count 0, 0, 44100, 512) when the
** wrapper holds no device.
*/
#include "midiaudio/audio/jaudiowrapper.h"

#include "core/classes/class_record.h"
#include "midiaudio/audio/audio_device_registry.h"
#include "midiaudio/audio/wrapper_callback.h"
#include "qor/avauthchecker.h"
#include "qor/class.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <mutex>
#include <new>

using qor::audio::WrapperCallback;

namespace {

// Wraps one audio device of a given type as an object whose messages list devices, choose one, set
// rate and vector size, and start or stop it. Creating a device does not open it: the start
// message opens it with the stored settings and hands it the adapter as callback. A changed rate
// or size is stored and, if the device is open, applied by closing and reopening it. The adapter
// also listens to the device type, so it is detached before it is deleted, and the registry is
// held from construction until the free function ends.
qorclass *g_class = nullptr;

constexpr double kNoneRate = 44100;
constexpr long kNoneVectorSize = 512;

// A null symbol becomes an empty string, so either side of a device pair may be left unnamed.
juce::String text_of(symbol *s) { return s ? juce::String::fromUTF8(s->name) : juce::String(); }

// A new block of the allocator holding the names as symbols, "None" first
// when asked.
symbol **symbols_of(const juce::StringArray &names, bool none, long *count) {
    const int n = names.size() + (none ? 1 : 0);
    // An empty list still asks for one slot, so a null result here means a failed allocation and
    // not an empty list.
    auto **out = static_cast<symbol **>(sysmem_newptr(qlong(sizeof(symbol *)) * (n ? n : 1)));
    if (!out) {
        *count = 0;
        return nullptr;
    }
    int i = 0;
    if (none)
        out[i++] = gensym("None");
    for (const juce::String &name : names)
        out[i++] = gensym(name.toRawUTF8());
    *count = n;
    return out;
}

// The pointer is cleared because the other functions take null to mean that no device is held.
void delete_device(jaudiowrapper *x) {
    delete x->device; // closes it
    x->device = nullptr;
}

void jaudiowrapper_open(jaudiowrapper *x) {
    juce::AudioIODevice *device = x->device;
    if (!device || device->isOpen())
        return;
    const int inputs = device->getInputChannelNames().size();
    const int outputs = device->getOutputChannelNames().size();
    // Only a device with inputs needs the permission. A request already made but not granted leads
    // to the warning; one never made is made now. Neither waits for an answer, and the opening
    // below goes on in both cases.
    if (inputs > 0 && !avauthchecker_hasaudioauthorization()) {
        if (avauthchecker_hasrequestedaudioauthorization())
            avauthchecker_warnaudiocapturedenied();
        else
            avauthchecker_requestaudioauthorization(&x->ob);
    }
    juce::BigInteger in, out;
    // Enables every channel the device names: 2 inputs set bits 0 and 1, and 0 inputs leave the
    // mask empty.
    in.setRange(0, inputs, true);
    out.setRange(0, outputs, true);
    // A device that does not open stays closed, and "start" then starts
    // nothing: the engine learns it from the device's state.
    device->open(in, out, x->samplerate, int(x->vectorsize));
}

// Applies a changed rate or size to an open device. A closed one is left alone, as its next
// opening reads the stored values anyway.
void jaudiowrapper_reopen(jaudiowrapper *x) {
    juce::AudioIODevice *device = x->device;
    if (!device || !device->isOpen())
        return;
    // Read before the stop, because afterwards the device can no longer tell whether it was
    // running.
    const bool playing = device->isPlaying();
    if (playing)
        device->stop();
    device->close();
    jaudiowrapper_open(x);
    // The reopening can fail with the new settings, so the state is checked again before playback
    // resumes.
    if (playing && device->isOpen())
        device->start(x->adapter);
}

void *jaudiowrapper_new(object *owner, symbol *type_name) {
    juce::AudioIODeviceType *type = qor::audio::registry_find(type_name);
    if (!type) {
        error("unknown audio device type %s", type_name ? type_name->name : "");
        return nullptr;
    }
    auto *x = static_cast<jaudiowrapper *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    // The allocator gives zeroed memory; the atomics are made in place.
    new (&x->iocallback) std::atomic<jaudiowrapper_iofn>(nullptr);
    new (&x->hardwarecallback) std::atomic<jaudiowrapper_hardwarefn>(nullptr);
    x->owner = owner;
    x->type = type;
    x->device = nullptr;
    x->adapter = nullptr;
    x->samplerate = 0;
    x->vectorsize = 0;
    x->inputname = nullptr;
    x->outputname = nullptr;
    // Taken only once the object exists, so the early returns above hold nothing; the free
    // function gives it back.
    qor::audio::registry_retain();

    // The type has to scan before its names and default indices can be asked for.
    type->scanForDevices();
    const juce::StringArray ins = type->getDeviceNames(true);
    const juce::StringArray outs = type->getDeviceNames(false);
    // An index outside the list, such as -1 when there is no default, gives an empty string here.
    const juce::String in = ins[type->getDefaultDeviceIndex(true)];
    const juce::String out = outs[type->getDefaultDeviceIndex(false)];
    x->device = type->createDevice(out, in);
    x->adapter = new WrapperCallback(x);
    type->addListener(x->adapter);
    return x;
}

// The order matters: the device goes first because it may call the adapter until it is closed,
// then the adapter leaves the type's listeners and is deleted. The registry is released last,
// since that can free the type itself.
void jaudiowrapper_free(jaudiowrapper *x) {
    delete_device(x);
    if (x->adapter) {
        x->type->removeListener(x->adapter);
        delete x->adapter;
        x->adapter = nullptr;
    }
    qor::audio::registry_release();
}

void getsamplerates(jaudiowrapper *x, double **rates, long *count) {
    *count = 0;
    if (!x->device)
        return;
    const juce::Array<double> offered = x->device->getAvailableSampleRates();
    // The extra element keeps the request above zero bytes when no rates are offered. The block
    // passes to the caller; when the count is 0 because of a missing device or a failed
    // allocation, the pointer is left unwritten.
    auto *out = static_cast<double *>(sysmem_newptr(qlong(sizeof(double)) * (offered.size() + 1)));
    if (!out)
        return;
    for (int i = 0; i < offered.size(); ++i)
        out[i] = offered[i];
    *rates = out;
    *count = offered.size();
}

void getvectorsizes(jaudiowrapper *x, long **sizes, long *count) {
    *count = 0;
    if (!x->device)
        return;
    const juce::Array<int> offered = x->device->getAvailableBufferSizes();
    auto *out = static_cast<long *>(sysmem_newptr(qlong(sizeof(long)) * (offered.size() + 1)));
    if (!out)
        return;
    for (int i = 0; i < offered.size(); ++i)
        out[i] = offered[i];
    *sizes = out;
    *count = offered.size();
}

void getdevicenames(jaudiowrapper *x, long output, symbol ***names, long *count) {
    x->type->scanForDevices();
    // The count is set inside the call, to 0 on failure, while the caller's pointer is written
    // only on success.
    if (symbol **list = symbols_of(x->type->getDeviceNames(output == 0), true, count))
        *names = list;
}

void getnuminputchannels(jaudiowrapper *x, long *count) {
    *count = x->device ? x->device->getInputChannelNames().size() : 0;
}

void getnumoutputchannels(jaudiowrapper *x, long *count) {
    *count = x->device ? x->device->getOutputChannelNames().size() : 0;
}

void channelnames(jaudiowrapper *x, bool input, symbol ***names, long *count) {
    *count = 0;
    if (!x->device)
        return;
    const juce::StringArray list = input ? x->device->getInputChannelNames()
                                         : x->device->getOutputChannelNames();
    if (symbol **out = symbols_of(list, false, count))
        *names = out;
}

void getinputchannelnames(jaudiowrapper *x, symbol ***names, long *count) {
    channelnames(x, true, names, count);
}

void getoutputchannelnames(jaudiowrapper *x, symbol ***names, long *count) {
    channelnames(x, false, names, count);
}

// Shifts the type's index by one to make room for "None": default 2 of 5 devices gives 3, while -1
// or an empty list gives 0.
void getdefaultdeviceindex(jaudiowrapper *x, long output, long *index) {
    const bool input = output == 0;
    const int listed = x->type->getDeviceNames(input).size();
    const int at = x->type->getDefaultDeviceIndex(input);
    *index = listed > 0 && at >= 0 && at < listed ? at + 1 : 0;
}

// A name no longer in the type's list is reported as 0, just like no device; the first listed
// device is 1.
long index_in(jaudiowrapper *x, symbol *name, bool input) {
    if (!x->device || !name)
        return 0;
    const int at = x->type->getDeviceNames(input).indexOf(text_of(name));
    return at >= 0 ? at + 1 : 0;
}

void getcurrentinputdeviceindex(jaudiowrapper *x, long *index) {
    *index = index_in(x, x->inputname, true);
}

void getcurrentoutputdeviceindex(jaudiowrapper *x, long *index) {
    *index = index_in(x, x->outputname, false);
}

void getdefaultvectorsize(jaudiowrapper *x, long *size) {
    *size = x->device ? x->device->getDefaultBufferSize() : kNoneVectorSize;
}

// Keeps 44100 when the device offers it or lists no rates, otherwise takes the first one offered:
// 48000 and 96000 give 48000.
void getdefaultsamplerate(jaudiowrapper *x, double *rate) {
    *rate = kNoneRate;
    if (!x->device)
        return;
    const juce::Array<double> offered = x->device->getAvailableSampleRates();
    if (!offered.isEmpty() && !offered.contains(kNoneRate))
        *rate = offered.getFirst();
}

void setsamplerate(jaudiowrapper *x, long rate) {
    // An unchanged rate returns early, which spares a playing device the interruption of a
    // reopening.
    if (double(rate) == x->samplerate)
        return;
    x->samplerate = double(rate);
    jaudiowrapper_reopen(x);
}

void setvectorsize(jaudiowrapper *x, long size) {
    if (size == x->vectorsize)
        return;
    x->vectorsize = size;
    jaudiowrapper_reopen(x);
}

// The old device is closed and deleted before its successor is made. The new one is not opened or
// started here, even if the old one was playing; that takes a start message.
void createdevice(jaudiowrapper *x, symbol *input, symbol *output) {
    delete_device(x);
    x->inputname = input;
    x->outputname = output;
    // The type takes the output name first, the reverse of this message's order.
    x->device = x->type->createDevice(text_of(output), text_of(input));
}

void setiocallback(jaudiowrapper *x, jaudiowrapper_iofn fn) {
    // The release order lets a thread that loads the pointer with acquire also see what was
    // written before it was set.
    x->iocallback.store(fn, std::memory_order_release);
}

void sethardwarecallback(jaudiowrapper *x, jaudiowrapper_hardwarefn fn) {
    x->hardwarecallback.store(fn, std::memory_order_release);
}

// Opening does nothing for a device already open, so a start after a stop goes straight to the
// check below.
void start(jaudiowrapper *x) {
    jaudiowrapper_open(x);
    if (x->device && x->device->isOpen())
        x->device->start(x->adapter);
}

void stop(jaudiowrapper *x) {
    if (x->device && x->device->isOpen())
        x->device->stop();
}

// Receives the permission checker's answer, sent under this name to the object that made the
// request. A grant needs no action here.
void audiocaptureauth(jaudiowrapper *, long granted) {
    if (!granted)
        avauthchecker_warnaudiocapturedenied();
}

// "jaw_typelist": the registry's type names, the array itself.
void *jaw_typelist_new() {
    // Looked up at the first call and kept, so the class must be registered before then.
    static qorclass *c = class_findbyname(gensym("nobox"), gensym("jaw_typelist"));
    return object_alloc(c);
}

// The array belongs to the registry and must not be freed by the caller, unlike the lists a
// wrapper hands out.
void gettypes(object *, symbol ***names, long *count) {
    *names = qor::audio::registry_typenames();
    *count = qor::audio::registry_typecount();
}

// Accepts a handler of any signature and converts it to the common method form, so callers must
// pass exactly the arguments that handler declares.
template <class F> void add(qorclass *c, F *fn, const char *name) {
    class_addmethod(c, qor::as_method(fn), name, ATOM_CANT, 0);
}

void make_classes() {
    qorclass *c = class_new("jaudiowrapper", qor::as_method(jaudiowrapper_new),
                            qor::as_method(jaudiowrapper_free), sizeof(jaudiowrapper), nullptr,
                            ATOM_CANT, 0);
    if (!c)
        return;
    add(c, getsamplerates, "getsamplerates");
    add(c, getvectorsizes, "getvectorsizes");
    add(c, getdevicenames, "getdevicenames");
    add(c, getnuminputchannels, "getnuminputchannels");
    add(c, getnumoutputchannels, "getnumoutputchannels");
    add(c, getinputchannelnames, "getinputchannelnames");
    add(c, getoutputchannelnames, "getoutputchannelnames");
    add(c, getdefaultdeviceindex, "getdefaultdeviceindex");
    add(c, getcurrentinputdeviceindex, "getcurrentinputdeviceindex");
    add(c, getcurrentoutputdeviceindex, "getcurrentoutputdeviceindex");
    add(c, getdefaultvectorsize, "getdefaultvectorsize");
    add(c, getdefaultsamplerate, "getdefaultsamplerate");
    add(c, setsamplerate, "setsamplerate");
    add(c, setvectorsize, "setvectorsize");
    add(c, createdevice, "createdevice");
    add(c, setiocallback, "setiocallback");
    add(c, sethardwarecallback, "sethardwarecallback");
    add(c, start, "start");
    add(c, stop, "stop");
    add(c, audiocaptureauth, "audiocaptureauth");
    class_register(gensym("nobox"), c);
    // The constructor allocates from this pointer, so no wrapper can be made before this runs.
    g_class = c;

    qorclass *t = class_new("jaw_typelist", qor::as_method(jaw_typelist_new), nullptr,
                            sizeof(object), nullptr, 0);
    if (!t)
        return;
    add(t, gettypes, "gettypes");
    class_register(gensym("nobox"), t);
}

} // namespace

extern "C" {

void jaudiowrapper_initclass(void) {
    // The device types are made when the engine first asks for one: a
    // process that never plays audio (the tests, a host that loads the
    // library) makes none.
    static std::once_flag once;
    // Repeated or concurrent calls register the classes once.
    std::call_once(once, make_classes);
}

} // extern "C"
