/*
** tests/midiaudio/plugins/vst3/qortest_gain.cpp
** "QorTestFx": a gain effect of one parameter, "Gain" from 0 to 2
** (normalised 0.5 is unity), on 1 or 2 channels in place, in single
** precision only.
*/
#include "qortest_vst3.h"

namespace qortest_vst3 {

namespace {

const Parameter kGainParameters[] = {{"Gain", "x", 2.0, 0.5}};
const Shape kGainShape = {"QTfx", 2, 2, false, false, kGainParameters, 1};

class Gain : public TestPlugin {
public:
    Gain() : TestPlugin(kGainShape) {}

protected:
    void render(Vst::ProcessData &data) override {
        const float gain = float(plain(0));
        Vst::AudioBusBuffers &out = data.outputs[0];
        const Vst::AudioBusBuffers *in = data.numInputs > 0 ? data.inputs : nullptr;
        for (int32 c = 0; c < out.numChannels; ++c) {
            const float *from = in && c < in->numChannels ? in->channelBuffers32[c] : nullptr;
            float *to = out.channelBuffers32[c];
            for (int32 i = 0; i < data.numSamples; ++i)
                to[i] = from ? from[i] * gain : 0.0f;
        }
        out.silenceFlags = 0;
    }
};

} // namespace

FUnknown *make_gain() { return static_cast<Vst::IComponent *>(new Gain()); }

const ClassEntry kGainClass = {INLINE_UID(0x51544658, 0x47414931, 0x9E3B4C21, 0x7D00F001), "QorTestFx",
                               "Fx", make_gain};

} // namespace qortest_vst3
