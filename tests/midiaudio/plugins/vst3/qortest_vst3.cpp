/*
** tests/midiaudio/plugins/vst3/qortest_vst3.cpp
** The test plug-ins' shared class: buses from the plug-in's shape, a
** bus of 1 or 2 channels on each side, parameters held as
** normalised values that both the controller's calls and the block's
** parameter changes set, and a state of 4 magic bytes and the values.
*/
#include "qortest_vst3.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qortest_vst3 {

namespace {

// One object serves as component, audio processor and edit controller, so controller calls, state
// calls and audio blocks share the same atomic values_. In process, a block's parameter changes
// come first, then its note events, then the subclass's render, which reads parameters through
// plain. The shape is kept by reference, so it must outlive the object; it settles the buses, the
// sample sizes and the state's length. Values are held normalised and become plain by multiplying
// with the parameter's maximum. The host's sample rate arrives through setupProcessing, and until
// then render sees 44100.
void to_string128(const char *text, Vst::String128 out) {
    int i = 0;
    // Stops at 127 characters so that the closing zero still fits the 128 of a String128.
    for (; text[i] && i < 127; ++i)
        out[i] = Vst::TChar(text[i]);
    out[i] = 0;
}

Vst::SpeakerArrangement arrangement_of(int channels) {
    // Any other count gives 0, the empty arrangement, so a shape without audio input starts with
    // input_ at 0.
    return channels == 1 ? Vst::SpeakerArr::kMono : channels == 2 ? Vst::SpeakerArr::kStereo : 0;
}

bool iid_is(const TUID iid, const TUID wanted) { return FUnknownPrivate::iidEqual(iid, wanted); }

} // namespace

TestPlugin::TestPlugin(const Shape &shape) : shape_(shape) {
    // Slots past the shape's count get 0, so no atomic is left unset. The count must not exceed
    // kMaxParameters, which also sizes the local arrays of the state calls.
    for (int i = 0; i < kMaxParameters; ++i)
        values_[i].store(i < shape.parameterCount ? shape.parameters[i].initial : 0.0);
    input_ = arrangement_of(shape.inputChannels);
    output_ = arrangement_of(shape.outputChannels);
}

tresult PLUGIN_API TestPlugin::queryInterface(const TUID iid, void **obj) {
    if (!obj)
        return kInvalidArgument;
    *obj = nullptr;
    // FUnknown and IPluginBase are inherited along several paths, so the cast must choose one.
    // IComponent serves for both, and a query for FUnknown gives the same pointer each time.
    if (iid_is(iid, FUnknown_iid) || iid_is(iid, IPluginBase_iid) || iid_is(iid, Vst::IComponent_iid))
        *obj = static_cast<Vst::IComponent *>(this);
    else if (iid_is(iid, Vst::IAudioProcessor_iid))
        *obj = static_cast<Vst::IAudioProcessor *>(this);
    else if (iid_is(iid, Vst::IEditController_iid))
        *obj = static_cast<Vst::IEditController *>(this);
    else
        return kNoInterface;
    // The reference belongs to the caller, who must release it; a refused interface returned above
    // without counting.
    addRef();
    return kResultOk;
}

uint32 PLUGIN_API TestPlugin::addRef() { return ++refs_; }

uint32 PLUGIN_API TestPlugin::release() {
    // The count is kept in a local because the member no longer exists after the delete, yet the
    // result is still to be returned.
    const uint32 left = --refs_;
    if (left == 0)
        delete this;
    return left;
}

tresult PLUGIN_API TestPlugin::initialize(FUnknown *) { return kResultOk; }

tresult PLUGIN_API TestPlugin::terminate() {
    // Gives back the reference held on the host's handler; the defaulted destructor does not do
    // so.
    setComponentHandler(nullptr);
    return kResultOk;
}

// There is no separate controller class to name: queryInterface on the component gives the
// controller.
tresult PLUGIN_API TestPlugin::getControllerClassId(TUID) { return kNotImplemented; }

tresult PLUGIN_API TestPlugin::setIoMode(Vst::IoMode) { return kResultOk; }

// The synth's shape (no input channels, event input) gives 0 audio inputs, 1 audio output, 1 event
// input and 0 event outputs.
int32 PLUGIN_API TestPlugin::getBusCount(Vst::MediaType type, Vst::BusDirection dir) {
    if (type == Vst::kEvent)
        return dir == Vst::kInput && shape_.eventInput ? 1 : 0;
    if (dir == Vst::kInput)
        return shape_.inputChannels > 0 ? 1 : 0;
    return 1;
}

tresult PLUGIN_API TestPlugin::getBusInfo(Vst::MediaType type, Vst::BusDirection dir, int32 index,
                                          Vst::BusInfo &bus) {
    // The count test also refuses index 0 of a bus the shape lacks, such as the synth's audio
    // input.
    if (index != 0 || index >= getBusCount(type, dir))
        return kInvalidArgument;
    bus.mediaType = type;
    bus.direction = dir;
    bus.busType = Vst::kMain;
    bus.flags = Vst::BusInfo::kDefaultActive;
    if (type == Vst::kEvent) {
        bus.channelCount = 16;
        to_string128("Notes", bus.name);
    } else {
        // Counts from the current arrangement, not the shape, so an effect set to mono reports 1
        // though its shape says 2.
        bus.channelCount = Vst::SpeakerArr::getChannelCount(dir == Vst::kInput ? input_ : output_);
        to_string128(dir == Vst::kInput ? "Input" : "Output", bus.name);
    }
    return kResultOk;
}

tresult PLUGIN_API TestPlugin::getRoutingInfo(Vst::RoutingInfo &, Vst::RoutingInfo &) {
    return kNotImplemented;
}

tresult PLUGIN_API TestPlugin::activateBus(Vst::MediaType, Vst::BusDirection, int32, TBool) {
    return kResultOk;
}

tresult PLUGIN_API TestPlugin::setActive(TBool) { return kResultOk; }

tresult PLUGIN_API TestPlugin::getState(IBStream *state) {
    if (!state)
        return kInvalidArgument;
    double values[kMaxParameters];
    for (int i = 0; i < shape_.parameterCount; ++i)
        values[i] = values_[i].load();
    int32 written = 0;
    state->write(const_cast<char *>(shape_.magic), 4, &written);
    if (written != 4)
        return kResultFalse;
    // One parameter makes 8 bytes, so with the magic such a state is 12 bytes long.
    const int32 bytes = int32(sizeof(double)) * shape_.parameterCount;
    state->write(values, bytes, &written);
    return written == bytes ? kResultOk : kResultFalse;
}

// A state of another plug-in or cut short changes nothing.
bool TestPlugin::readState(IBStream *state) {
    if (!state)
        return false;
    char magic[4];
    int32 got = 0;
    // The magic tells apart states of equal length: with one parameter each, the effect's and the
    // synth's differ in no other way.
    if (state->read(magic, 4, &got) != kResultOk || got != 4 || std::memcmp(magic, shape_.magic, 4) != 0)
        return false;
    double values[kMaxParameters];
    const int32 bytes = int32(sizeof(double)) * shape_.parameterCount;
    if (state->read(values, bytes, &got) != kResultOk || got != bytes)
        return false;
    // Every value is checked before the first is stored, so a bad last value cannot leave a
    // half-applied state. The negated test also refuses NaN, for which both comparisons are false.
    for (int i = 0; i < shape_.parameterCount; ++i)
        if (!(values[i] >= 0.0 && values[i] <= 1.0))
            return false;
    for (int i = 0; i < shape_.parameterCount; ++i)
        values_[i].store(values[i]);
    return true;
}

tresult PLUGIN_API TestPlugin::setState(IBStream *state) {
    return readState(state) ? kResultOk : kResultFalse;
}

tresult PLUGIN_API TestPlugin::setComponentState(IBStream *state) {
    return readState(state) ? kResultOk : kResultFalse;
}

// Mono or stereo on each side, the two sides chosen apart.
tresult PLUGIN_API TestPlugin::setBusArrangements(Vst::SpeakerArrangement *inputs, int32 numIns,
                                                  Vst::SpeakerArrangement *outputs, int32 numOuts) {
    const int32 wantIns = shape_.inputChannels > 0 ? 1 : 0;
    if (numIns != wantIns || numOuts != 1 || !outputs || (wantIns && !inputs))
        return kResultFalse;
    auto usable = [](Vst::SpeakerArrangement a) {
        const int n = Vst::SpeakerArr::getChannelCount(a);
        // The second test refuses layouts that have one or two channels but are not plain mono or
        // stereo.
        return (n == 1 || n == 2) && a == arrangement_of(n);
    };
    // Both sides are checked before either is assigned, so a refusal keeps the old pair.
    if (!usable(outputs[0]) || (wantIns && !usable(inputs[0])))
        return kResultFalse;
    output_ = outputs[0];
    if (wantIns)
        input_ = inputs[0];
    return kResultTrue;
}

tresult PLUGIN_API TestPlugin::getBusArrangement(Vst::BusDirection dir, int32 index,
                                                 Vst::SpeakerArrangement &arr) {
    if (index != 0 || (dir == Vst::kInput && shape_.inputChannels == 0))
        return kInvalidArgument;
    arr = dir == Vst::kInput ? input_ : output_;
    return kResultOk;
}

tresult PLUGIN_API TestPlugin::canProcessSampleSize(int32 size) {
    if (size == Vst::kSample32)
        return kResultTrue;
    return size == Vst::kSample64 && shape_.doublePrecision ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API TestPlugin::setupProcessing(Vst::ProcessSetup &setup) {
    // Refused before the rate is taken, so a failed call leaves sampleRate_ as it was.
    if (setup.symbolicSampleSize == Vst::kSample64 && !shape_.doublePrecision)
        return kResultFalse;
    sampleRate_ = setup.sampleRate;
    return kResultOk;
}

void TestPlugin::takeParameterChanges(Vst::IParameterChanges *changes) {
    if (!changes)
        return;
    for (int32 i = 0; i < changes->getParameterCount(); ++i) {
        Vst::IParamValueQueue *queue = changes->getParameterData(i);
        if (!queue || queue->getPointCount() <= 0)
            continue;
        int32 offset = 0;
        Vst::ParamValue value = 0;
        const Vst::ParamID id = queue->getParameterId();
        // ParamID is unsigned, so one comparison bounds the index. Only the queue's last point is
        // read: with points at samples 0 and 40, the whole block uses the value from 40.
        if (id < Vst::ParamID(shape_.parameterCount) &&
            queue->getPoint(queue->getPointCount() - 1, offset, value) == kResultOk)
            values_[id].store(value);
    }
}

tresult PLUGIN_API TestPlugin::process(Vst::ProcessData &data) {
    takeParameterChanges(data.inputParameterChanges);
    if (data.inputEvents) {
        Vst::Event e{};
        for (int32 i = 0; i < data.inputEvents->getEventCount(); ++i)
            if (data.inputEvents->getEvent(i, e) == kResultOk)
                note(e);
    }
    // A call without samples or outputs has still taken its parameters and notes above, which lets
    // a host flush changes without audio.
    if (data.numOutputs > 0 && data.outputs && data.numSamples > 0)
        render(data);
    return kResultOk;
}

double TestPlugin::plain(int index) const {
    // The index is not checked here, so callers must stay below parameterCount. For "Gain", 0.25
    // times 2 gives 0.5.
    return values_[index].load() * shape_.parameters[index].maximum;
}

tresult PLUGIN_API TestPlugin::getParameterInfo(int32 index, Vst::ParameterInfo &info) {
    if (index < 0 || index >= shape_.parameterCount)
        return kInvalidArgument;
    const Parameter &p = shape_.parameters[index];
    std::memset(&info, 0, sizeof info);
    // The id is the index, and the other calls rely on this when they use an id to address values_
    // and the shape's parameters.
    info.id = Vst::ParamID(index);
    to_string128(p.title, info.title);
    to_string128(p.title, info.shortTitle);
    to_string128(p.units, info.units);
    info.stepCount = 0;
    info.defaultNormalizedValue = p.initial;
    info.unitId = 0; // the root unit
    info.flags = Vst::ParameterInfo::kCanAutomate;
    return kResultOk;
}

tresult PLUGIN_API TestPlugin::getParamStringByValue(Vst::ParamID id, Vst::ParamValue value,
                                                     Vst::String128 text) {
    if (id >= Vst::ParamID(shape_.parameterCount))
        return kInvalidArgument;
    char buffer[32];
    // Formats the value passed in, not the stored one: 0.25 of "Gain" reads "0.50".
    std::snprintf(buffer, sizeof buffer, "%.2f", value * shape_.parameters[id].maximum);
    to_string128(buffer, text);
    return kResultOk;
}

tresult PLUGIN_API TestPlugin::getParamValueByString(Vst::ParamID id, Vst::TChar *text,
                                                     Vst::ParamValue &value) {
    if (id >= Vst::ParamID(shape_.parameterCount) || !text)
        return kInvalidArgument;
    char buffer[32];
    int i = 0;
    for (; text[i] && i < 31; ++i)
        buffer[i] = char(text[i]);
    buffer[i] = 0;
    // Text that is no number parses as 0 and still succeeds. For "Gain", "1" gives 0.5, while "3"
    // would give 1.5 and is clamped to 1.
    value = plainParamToNormalized(id, std::strtod(buffer, nullptr));
    return kResultOk;
}

Vst::ParamValue PLUGIN_API TestPlugin::normalizedParamToPlain(Vst::ParamID id, Vst::ParamValue value) {
    return id < Vst::ParamID(shape_.parameterCount) ? value * shape_.parameters[id].maximum : 0.0;
}

Vst::ParamValue PLUGIN_API TestPlugin::plainParamToNormalized(Vst::ParamID id, Vst::ParamValue plain) {
    if (id >= Vst::ParamID(shape_.parameterCount))
        return 0.0;
    // The maximum is the divisor, so a parameter's must be above 0.
    const double v = plain / shape_.parameters[id].maximum;
    return v < 0.0 ? 0.0 : v > 1.0 ? 1.0 : v;
}

Vst::ParamValue PLUGIN_API TestPlugin::getParamNormalized(Vst::ParamID id) {
    return id < Vst::ParamID(shape_.parameterCount) ? values_[id].load() : 0.0;
}

tresult PLUGIN_API TestPlugin::setParamNormalized(Vst::ParamID id, Vst::ParamValue value) {
    // A value out of range, or NaN, is refused rather than clamped, and the stored one stays.
    if (id >= Vst::ParamID(shape_.parameterCount) || !(value >= 0.0 && value <= 1.0))
        return kInvalidArgument;
    values_[id].store(value);
    return kResultOk;
}

tresult PLUGIN_API TestPlugin::setComponentHandler(Vst::IComponentHandler *handler) {
    // The new handler is counted before the old one is released, so setting the same handler again
    // cannot drop its last reference midway. Null only lets go of the old one.
    if (handler)
        handler->addRef();
    if (handler_)
        handler_->release();
    handler_ = handler;
    return kResultOk;
}

} // namespace qortest_vst3
