/*
** tests/midiaudio/plugins/vst3/qortest_vst3.h
** The test VST3 plug-ins' one class: component, audio processor and edit
** controller in one object, written straight on the SDK's interfaces, so
** that the wrapper's tests load a real VST3 module without a second copy
** of the toolkit. A plug-in says its buses, its parameters and how it
** processes; the class answers the host's questions from that.
*/
#pragma once

#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstevents.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"

#include <atomic>

namespace qortest_vst3 {

using namespace Steinberg;

/* One parameter: its name and unit, and the plain range its normalised
   0 to 1 value maps onto. */
struct Parameter {
    const char *title;
    const char *units;
    double maximum;
    double initial; // normalised
};

/* What one plug-in is made of. */
struct Shape {
    const char *magic;       // 4 bytes that open its state
    int inputChannels;       // 0: no audio input bus
    int outputChannels;      // default channel count of its output bus
    bool eventInput;         // a MIDI-like note input
    bool doublePrecision;    // 64-bit samples too
    const Parameter *parameters;
    int parameterCount;
};

constexpr int kMaxParameters = 4;

class TestPlugin : public Vst::IComponent, public Vst::IAudioProcessor, public Vst::IEditController {
public:
    explicit TestPlugin(const Shape &shape);
    virtual ~TestPlugin() = default;

    // FUnknown
    tresult PLUGIN_API queryInterface(const TUID iid, void **obj) override;
    uint32 PLUGIN_API addRef() override;
    uint32 PLUGIN_API release() override;

    // IPluginBase (shared by the component and the controller)
    tresult PLUGIN_API initialize(FUnknown *context) override;
    tresult PLUGIN_API terminate() override;

    // IComponent. Its state calls serve the controller too: the two
    // interfaces name them alike, and one object here is both, so the
    // controller's state is the component's.
    tresult PLUGIN_API getControllerClassId(TUID classId) override;
    tresult PLUGIN_API setIoMode(Vst::IoMode mode) override;
    int32 PLUGIN_API getBusCount(Vst::MediaType type, Vst::BusDirection dir) override;
    tresult PLUGIN_API getBusInfo(Vst::MediaType type, Vst::BusDirection dir, int32 index,
                                  Vst::BusInfo &bus) override;
    tresult PLUGIN_API getRoutingInfo(Vst::RoutingInfo &in, Vst::RoutingInfo &out) override;
    tresult PLUGIN_API activateBus(Vst::MediaType type, Vst::BusDirection dir, int32 index,
                                   TBool state) override;
    tresult PLUGIN_API setActive(TBool state) override;
    tresult PLUGIN_API setState(IBStream *state) override;
    tresult PLUGIN_API getState(IBStream *state) override;

    // IAudioProcessor
    tresult PLUGIN_API setBusArrangements(Vst::SpeakerArrangement *inputs, int32 numIns,
                                          Vst::SpeakerArrangement *outputs, int32 numOuts) override;
    tresult PLUGIN_API getBusArrangement(Vst::BusDirection dir, int32 index,
                                         Vst::SpeakerArrangement &arr) override;
    tresult PLUGIN_API canProcessSampleSize(int32 size) override;
    uint32 PLUGIN_API getLatencySamples() override { return 0; }
    tresult PLUGIN_API setupProcessing(Vst::ProcessSetup &setup) override;
    tresult PLUGIN_API setProcessing(TBool) override { return kResultOk; }
    tresult PLUGIN_API process(Vst::ProcessData &data) override;
    uint32 PLUGIN_API getTailSamples() override { return 0; }

    // IEditController
    tresult PLUGIN_API setComponentState(IBStream *state) override;
    int32 PLUGIN_API getParameterCount() override { return shape_.parameterCount; }
    tresult PLUGIN_API getParameterInfo(int32 index, Vst::ParameterInfo &info) override;
    tresult PLUGIN_API getParamStringByValue(Vst::ParamID id, Vst::ParamValue value,
                                             Vst::String128 text) override;
    tresult PLUGIN_API getParamValueByString(Vst::ParamID id, Vst::TChar *text,
                                             Vst::ParamValue &value) override;
    Vst::ParamValue PLUGIN_API normalizedParamToPlain(Vst::ParamID id, Vst::ParamValue value) override;
    Vst::ParamValue PLUGIN_API plainParamToNormalized(Vst::ParamID id, Vst::ParamValue plain) override;
    Vst::ParamValue PLUGIN_API getParamNormalized(Vst::ParamID id) override;
    tresult PLUGIN_API setParamNormalized(Vst::ParamID id, Vst::ParamValue value) override;
    tresult PLUGIN_API setComponentHandler(Vst::IComponentHandler *handler) override;
    IPlugView *PLUGIN_API createView(FIDString) override { return nullptr; }

protected:
    /* One block: the parameters already hold this block's values. */
    virtual void render(Vst::ProcessData &data) = 0;
    /* A note from the event input. */
    virtual void note(const Vst::Event &) {}

    double plain(int index) const;
    double sampleRate() const { return sampleRate_; }

private:
    bool readState(IBStream *state);
    void takeParameterChanges(Vst::IParameterChanges *changes);

    const Shape &shape_;
    std::atomic<uint32> refs_{1};
    std::atomic<double> values_[kMaxParameters];
    Vst::SpeakerArrangement input_ = 0, output_ = 0;
    double sampleRate_ = 44100;
    Vst::IComponentHandler *handler_ = nullptr;
};

/* The classes a module offers: made by the factory by class id. */
struct ClassEntry {
    TUID cid;
    const char *name;
    const char *subcategories; // "Instrument|Synth" makes the host call it an instrument
    FUnknown *(*make)();
};

FUnknown *make_gain();
FUnknown *make_synth();
extern const ClassEntry kGainClass;
extern const ClassEntry kSynthClass;

} // namespace qortest_vst3
