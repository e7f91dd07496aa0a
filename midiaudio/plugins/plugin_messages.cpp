/*
** midiaudio/plugins/plugin_messages.cpp
** The wrapper's "cant" messages and attributes: parameters, programs,
** channel counts and the instance's flags. Every message answers a fixed
** value when the wrapper holds no instance. Texts handed out are those of
** permanent symbols, which the caller does not free.
*/
#include "midiaudio/plugins/plugin_messages.h"

#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/post.h"
#include "qor/symbol.h"

#include <cstddef>

namespace qor::plugins {

namespace {

// Binds message and attribute names to functions that question or change the hosted plug-in
// instance. Handlers that need the instance fetch it afresh through instance_of, so they cope with
// a wrapper that has none. Audio and preparation calls are passed straight on, while parameter,
// program and channel requests are answered here. Some attributes are computed from the instance
// when read; others come from fields of the wrapper that must be kept up to date. add_messages
// ties it together and also brings in the preset and editor messages.
constexpr int kNameLength = 1024;
// Where the search for a bus's largest channel count starts. set_channels only compares the result
// with zero, so this does not cap a request: 40 channels would still be tried.
constexpr int kMaxChannels = 36;
constexpr qlong kReadOnly = 0x202;

// Accepts a null instance, so callers can pass instance_of's result unchecked. The range is tested
// on the long before the cast, so a huge index cannot shrink into a valid int.
juce::AudioProcessorParameter *parameter(juce::AudioPluginInstance *p, long index) {
    if (!p || index < 0 || index >= p->getParameters().size())
        return nullptr;
    return p->getParameters()[int(index)];
}

// The String is often a temporary. Going through a symbol gives a pointer that stays valid after
// the String is gone.
const char *permanent(const juce::String &text) { return gensym(text.toRawUTF8())->name; }

// Keeps the precision the instance already uses; only the prepare message lets the caller choose
// it.
void setsamplerateandvectorsize(jpluginwrapper *x, long rate, long size) {
    juce::AudioPluginInstance *p = instance_of(x);
    if (p)
        prepare(x, rate, size, p->isUsingDoublePrecision());
}
void prepare_message(jpluginwrapper *x, long rate, long size, long doubleprecision) {
    prepare(x, rate, size, doubleprecision);
}
void unprepare_message(jpluginwrapper *x) { unprepare(x); }
// A message name is bound to one plain function, so each sample type gets its own entry into the
// perform template.
void perform32(jpluginwrapper *x, float **c, long n, long frames, lockfreequeue *in,
               lockfreequeue *out) {
    perform<float>(x, c, n, frames, in, out);
}
void perform64(jpluginwrapper *x, double **c, long n, long frames, lockfreequeue *in,
               lockfreequeue *out) {
    perform<double>(x, c, n, frames, in, out);
}
long canperform64(jpluginwrapper *x) {
    juce::AudioPluginInstance *p = instance_of(x);
    return p && p->supportsDoublePrecisionProcessing();
}
long usingperform64(jpluginwrapper *x) {
    juce::AudioPluginInstance *p = instance_of(x);
    return p && p->isUsingDoublePrecision();
}
// Accepted for callers that send it, but no command is ever updated, and the answer is 0.
long updatecommand(jpluginwrapper *, symbol *) { return 0; }
void setpower(jpluginwrapper *, long) {}
// Hands out the wrapper's own table rather than a copy, and does so even when there is no
// instance.
void getidtab(jpluginwrapper *x, hashtab **out) {
    if (out)
        *out = x->idtab;
}
// The parametercount attribute has no getter and reads the stored field, so the field must be
// renewed whenever the list is rebuilt.
void refreshparameters(jpluginwrapper *x) {
    if (juce::AudioPluginInstance *p = instance_of(x)) {
        p->refreshParameterList();
        x->parametercount = p->getParameters().size();
    }
}
// Goes through the notifying setter, so listeners on the parameter hear of the change. An index
// out of range is ignored.
void setparameter(jpluginwrapper *x, long index, double value) {
    if (juce::AudioProcessorParameter *q = parameter(instance_of(x), index))
        q->setValueNotifyingHost(float(value));
}
// The value is on the plug-in's normalised scale from 0 to 1. A bad index also reads 0.0, so the
// caller cannot tell it from a parameter at its minimum.
void getparameter(jpluginwrapper *x, long index, double *value) {
    juce::AudioProcessorParameter *q = parameter(instance_of(x), index);
    *value = q ? q->getValue() : 0.0;
}
// A bad index or a missing instance gives an empty text, never a null pointer; the text and label
// messages below do the same.
void getparametername(jpluginwrapper *x, long index, char **text) {
    juce::AudioProcessorParameter *q = parameter(instance_of(x), index);
    *text = const_cast<char *>(permanent(q ? q->getName(kNameLength) : juce::String()));
}
void getparametertext(jpluginwrapper *x, long index, char **text) {
    juce::AudioProcessorParameter *q = parameter(instance_of(x), index);
    *text = const_cast<char *>(permanent(q ? q->getCurrentValueAsText() : juce::String()));
}
void getparameterlabel(jpluginwrapper *x, long index, char **text) {
    juce::AudioProcessorParameter *q = parameter(instance_of(x), index);
    *text = const_cast<char *>(permanent(q ? q->getLabel() : juce::String()));
}
// Compares case-sensitively and returns the first match, so of two parameters with the same name
// only the lower index can be found. Names are requested at the same length as in
// getparametername, so a text from there matches here even if it was shortened.
long getparameterindex(jpluginwrapper *x, symbol *name) {
    juce::AudioPluginInstance *p = instance_of(x);
    if (!p || !name)
        return -1;
    const juce::String wanted = juce::String::fromUTF8(name->name);
    const auto &all = p->getParameters();
    for (int i = 0; i < all.size(); ++i)
        if (all[i]->getName(kNameLength) == wanted)
            return i;
    return -1;
}
void setprogram(jpluginwrapper *x, long index) {
    if (juce::AudioPluginInstance *p = instance_of(x))
        p->setCurrentProgram(int(index));
}
// Sets the figure that the initialdelay attribute reads back, as that attribute asks the instance
// for its latency.
void setlatency(jpluginwrapper *x, long samples) {
    if (juce::AudioPluginInstance *p = instance_of(x))
        p->setLatencySamples(int(samples));
}
void getprogramname(jpluginwrapper *x, long index, char **text) {
    juce::AudioPluginInstance *p = instance_of(x);
    *text = const_cast<char *>(permanent(p ? p->getProgramName(int(index)) : juce::String()));
}
// Renames only the program that is current, so to rename another one the caller must select it
// with setprogram first.
void setprogramname(jpluginwrapper *x, symbol *name) {
    if (juce::AudioPluginInstance *p = instance_of(x); p && name)
        p->changeProgramName(p->getCurrentProgram(), juce::String::fromUTF8(name->name));
}
// Unlike the other name messages, this one answers null when there is no such preset. With the
// preset functions at the end of this file, that is the answer for every index.
void getpresetname(jpluginwrapper *x, long index, char **text) {
    juce::AudioPluginInstance *p = instance_of(x);
    *text = nullptr;
    if (p && can_save_user_presets(*p) && index >= 0 && index < user_preset_count(*p))
        *text = const_cast<char *>(permanent(user_preset_name(*p, int(index))));
}
void getpluginname(jpluginwrapper *x, char **text) {
    juce::AudioPluginInstance *p = instance_of(x);
    *text = const_cast<char *>(permanent(p ? p->getName() : juce::String()));
}
long canclose(jpluginwrapper *) { return 1; }
// Ignores its arguments and closes only the editor window; the instance stays. With no window open
// it does nothing.
void close_message(jpluginwrapper *x, symbol *, long, atom *) { close_editor(x); }

// Attributes computed when read.
qerr answer_long(qlong *argc, atom **argv, qlong value) {
    char allocated = 0;
    // The value may be written only after this succeeds, since a failure leaves no atom to hold
    // it.
    if (atom_alloc(argc, argv, &allocated) != QERR_NONE)
        return QERR_GENERIC;
    atom_setlong(*argv, value);
    return QERR_NONE;
}
qerr acceptsmidi_get(jpluginwrapper *x, object *, qlong *argc, atom **argv) {
    juce::AudioPluginInstance *p = instance_of(x);
    return answer_long(argc, argv, p && p->acceptsMidi());
}
qerr presetcount_get(jpluginwrapper *x, object *, qlong *argc, atom **argv) {
    juce::AudioPluginInstance *p = instance_of(x);
    return answer_long(argc, argv, p && can_save_user_presets(*p) ? user_preset_count(*p) : 0);
}
// Asked of the instance at each read, because a plug-in may change its latency after it was
// loaded.
qerr initialdelay_get(jpluginwrapper *x, object *, qlong *argc, atom **argv) {
    juce::AudioPluginInstance *p = instance_of(x);
    return answer_long(argc, argv, p ? p->getLatencySamples() : 0);
}
// Counts the channels of all buses on one side, while mainchannels_get counts the first bus alone.
// A stereo input with a stereo side chain gives 4 here and 2 there.
qerr channels_get(jpluginwrapper *x, qlong *argc, atom **argv, bool input) {
    juce::AudioPluginInstance *p = instance_of(x);
    return answer_long(argc, argv,
                       !p ? 0 : input ? p->getTotalNumInputChannels() : p->getTotalNumOutputChannels());
}
qerr numinputs_get(jpluginwrapper *x, object *, qlong *argc, atom **argv) {
    return channels_get(x, argc, argv, true);
}
qerr numoutputs_get(jpluginwrapper *x, object *, qlong *argc, atom **argv) {
    return channels_get(x, argc, argv, false);
}
qerr mainchannels_get(jpluginwrapper *x, qlong *argc, atom **argv, bool input) {
    juce::AudioPluginInstance *p = instance_of(x);
    // A side without buses, such as the input of many synthesizers, has no bus 0 and gives null,
    // which is reported as 0 channels.
    const juce::AudioProcessor::Bus *bus = p ? p->getBus(input, 0) : nullptr;
    return answer_long(argc, argv, bus ? bus->getNumberOfChannels() : 0);
}
qerr nummaininputs_get(jpluginwrapper *x, object *, qlong *argc, atom **argv) {
    return mainchannels_get(x, argc, argv, true);
}
qerr nummainoutputs_get(jpluginwrapper *x, object *, qlong *argc, atom **argv) {
    return mainchannels_get(x, argc, argv, false);
}

// A requested channel count on one side: exactly n when the first bus
// takes it, else the largest count below n that it supports.
qerr set_channels(jpluginwrapper *x, qlong argc, atom *argv, bool input) {
    if (argc < 1 || !argv)
        return -1;
    const long n = long(atom_getlong(argv));
    juce::AudioPluginInstance *p = instance_of(x);
    juce::AudioProcessor::Bus *bus = p ? p->getBus(input, 0) : nullptr;
    // With no instance, no bus or nothing to choose from, the request is dropped and still
    // answered as a success, without a message.
    if (!bus || bus->getMaxSupportedChannels(kMaxChannels) == 0)
        return 0;
    // Goes no further if the plug-in rejects even the layout it has now.
    if (!p->checkBusesLayoutSupported(p->getBusesLayout()))
        return 0;
    // A count the bus cannot take comes back as the disabled set. The test below keeps that set
    // from being applied, which would switch the bus off.
    const juce::AudioChannelSet exact = bus->supportedLayoutWithChannels(int(n));
    if (!exact.isDisabled() && bus->setCurrentLayout(exact))
        return 0;
    // For a request of 6 on a bus that takes 1 or 2, the counts 6, 5, 4 and 3 are refused, 2 is
    // set and the answer is 0. Success therefore does not promise the requested count; read it
    // back to know.
    for (long c = n; c >= 1; --c)
        if (bus->isNumberOfChannelsSupported(int(c)) &&
            bus->setCurrentLayout(bus->supportedLayoutWithChannels(int(c))))
            return 0;
    // Reached when no count from n down to 1 was accepted. A request of 0 also ends here, because
    // the loop does not run, and the bus is left as it was.
    cpost(input ? "could not set %ld inputs\n" : "could not set %ld outputs\n", n);
    return -1;
}
qerr numinputs_set(jpluginwrapper *x, object *, qlong argc, atom *argv) {
    return set_channels(x, argc, argv, true);
}
qerr numoutputs_set(jpluginwrapper *x, object *, qlong argc, atom *argv) {
    return set_channels(x, argc, argv, false);
}

// The function's signature is lost in this conversion, so senders must pass arguments of exactly
// the types the handler declares.
template <class F> void add(qorclass *c, F *fn, const char *name) {
    class_addmethod(c, qor::as_method(fn), name, ATOM_CANT, 0);
}

// Where getter or setter is null, the attribute works directly on the field at the offset, so the
// type name must match that field's width.
void attribute(qorclass *c, const char *name, const char *type, qlong flags, method getter,
               method setter, size_t offset) {
    class_addattr(c, attr_offset_new(gensym(name), gensym(type), flags, getter, setter,
                                     qlong(offset)));
}

} // namespace

void add_messages(qorclass *c) {
    add(c, setsamplerateandvectorsize, "setsamplerateandvectorsize");
    add(c, prepare_message, "prepare");
    add(c, unprepare_message, "unprepare");
    add(c, perform32, "perform");
    add(c, perform64, "perform64");
    add(c, canperform64, "canperform64");
    add(c, usingperform64, "usingperform64");
    add(c, updatecommand, "updatecommand");
    add(c, setpower, "setpower");
    add(c, getidtab, "getidtab");
    add(c, refreshparameters, "refreshparameters");
    add(c, setparameter, "setparameter");
    add(c, getparameter, "getparameter");
    add(c, getparametername, "getparametername");
    add(c, getparametertext, "getparametertext");
    add(c, getparameterlabel, "getparameterlabel");
    add(c, getparameterindex, "getparameterindex");
    add(c, setprogram, "setprogram");
    add(c, setlatency, "setlatency");
    add(c, getprogramname, "getprogramname");
    add(c, setprogramname, "setprogramname");
    add(c, getpresetname, "getpresetname");
    add(c, getpluginname, "getpluginname");
    add(c, canclose, "canclose");
    // Registered with an argument list, unlike the messages above, which is why its handler takes
    // a symbol, a count and atoms.
    class_addmethod(c, qor::as_method(close_message), "close", ATOM_GIMME, 0);
    // The preset and editor parts register on the same class, so these calls belong to the class
    // setup.
    add_preset_messages(c);
    add_editor_messages(c);

    const method none = nullptr;
    attribute(c, "title", "symbol", 0, none, none, offsetof(jpluginwrapper, title));
    attribute(c, "dirty", "char", 0, none, none, offsetof(jpluginwrapper, dirty));
    attribute(c, "listwindow", "char", 0, none, none, offsetof(jpluginwrapper, listwindow));
    attribute(c, "acceptsmidi", "char", kReadOnly, as_method(acceptsmidi_get), none,
              offsetof(jpluginwrapper, acceptsmidi));
    // Has no getter, so it shows whatever was last stored in the field; the same holds for the
    // other entries here without one.
    attribute(c, "producesmidi", "char", kReadOnly, none, none,
              offsetof(jpluginwrapper, producesmidi));
    attribute(c, "parametercount", "int32", kReadOnly, none, none,
              offsetof(jpluginwrapper, parametercount));
    attribute(c, "programcount", "int32", kReadOnly, none, none,
              offsetof(jpluginwrapper, programcount));
    // Borrows the offset of parametercount. The getter computes the answer and the field is not
    // read, so the getter must stay, or the attribute would show the number of parameters.
    attribute(c, "presetcount", "int32", kReadOnly, as_method(presetcount_get), none,
              offsetof(jpluginwrapper, parametercount));
    attribute(c, "haseditor", "char", kReadOnly, none, none, offsetof(jpluginwrapper, haseditor));
    attribute(c, "issynth", "char", kReadOnly, none, none, offsetof(jpluginwrapper, issynth));
    attribute(c, "uniqueid", "long", kReadOnly, none, none, offsetof(jpluginwrapper, uniqueid));
    attribute(c, "initialdelay", "int32", kReadOnly, as_method(initialdelay_get), none,
              offsetof(jpluginwrapper, initialdelay));
    // The offset only gives the attribute a place. Getter and setter both go to the instance, so
    // nummaininputs can share the slot without a clash, and the outputs do the same.
    attribute(c, "numinputs", "int32", kReadOnly, as_method(numinputs_get),
              as_method(numinputs_set), offsetof(jpluginwrapper, numinputs_dummy));
    attribute(c, "numoutputs", "int32", kReadOnly, as_method(numoutputs_get),
              as_method(numoutputs_set), offsetof(jpluginwrapper, numoutputs_dummy));
    attribute(c, "nummaininputs", "int32", kReadOnly, as_method(nummaininputs_get), none,
              offsetof(jpluginwrapper, numinputs_dummy));
    attribute(c, "nummainoutputs", "int32", kReadOnly, as_method(nummainoutputs_get), none,
              offsetof(jpluginwrapper, numoutputs_dummy));
    attribute(c, "savesuserpresets", "char", kReadOnly, none, none,
              offsetof(jpluginwrapper, savesuserpresets));
}

// No format built here keeps user presets.
bool can_save_user_presets(juce::AudioPluginInstance &) { return false; }
// Must agree with can_save_user_presets: callers ask that first and treat a count of 0 as having
// no valid index.
int user_preset_count(juce::AudioPluginInstance &) { return 0; }
juce::String user_preset_name(juce::AudioPluginInstance &, int) { return {}; }
// Answers false without touching the instance, so a caller sees that nothing was loaded; saving
// below answers in the same way.
bool load_user_preset(juce::AudioPluginInstance &, const juce::String &) { return false; }
bool save_user_preset(juce::AudioPluginInstance &, const juce::String &, bool) { return false; }

} // namespace qor::plugins
