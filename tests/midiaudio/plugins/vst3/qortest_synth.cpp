/*
** tests/midiaudio/plugins/vst3/qortest_synth.cpp
** "QorTestSynth": one sine voice on a stereo output, sounding from a note
** on at its pitch and velocity times "Level" until the note off of that
** pitch, in single or double precision. A note on sounds from the first
** sample of its block, so a test sees it in the block that carried it.
*/
#include "qortest_vst3.h"

#include <cmath>

namespace qortest_vst3 {

namespace {

const Parameter kSynthParameters[] = {{"Level", "", 1.0, 0.5}};
const Shape kSynthShape = {"QTsy", 0, 2, true, true, kSynthParameters, 1};

class Synth : public TestPlugin {
public:
    Synth() : TestPlugin(kSynthShape) {}

protected:
    void note(const Vst::Event &e) override {
        if (e.type == Vst::Event::kNoteOnEvent && e.noteOn.velocity > 0) {
            pitch_ = e.noteOn.pitch;
            velocity_ = e.noteOn.velocity;
        } else if ((e.type == Vst::Event::kNoteOffEvent && e.noteOff.pitch == pitch_) ||
                   (e.type == Vst::Event::kNoteOnEvent && e.noteOn.pitch == pitch_)) {
            pitch_ = -1;
        }
    }

    void render(Vst::ProcessData &data) override {
        if (data.symbolicSampleSize == Vst::kSample64)
            fill(data.outputs[0], data.outputs[0].channelBuffers64, data.numSamples);
        else
            fill(data.outputs[0], data.outputs[0].channelBuffers32, data.numSamples);
    }

private:
    template <typename Sample> void fill(Vst::AudioBusBuffers &out, Sample **channels, int32 frames) {
        const double amplitude = pitch_ < 0 ? 0.0 : velocity_ * plain(0);
        const double step =
            2.0 * M_PI * 440.0 * std::pow(2.0, (pitch_ - 69) / 12.0) / sampleRate();
        for (int32 i = 0; i < frames; ++i) {
            const Sample v = Sample(amplitude * std::sin(phase_));
            for (int32 c = 0; c < out.numChannels; ++c)
                channels[c][i] = v;
            if (pitch_ >= 0)
                phase_ = std::fmod(phase_ + step, 2.0 * M_PI);
        }
        out.silenceFlags = pitch_ < 0 ? ~uint64(0) : 0;
    }

    int pitch_ = -1;
    double velocity_ = 0;
    double phase_ = M_PI / 2; // the first sample of a note is its peak
};

} // namespace

FUnknown *make_synth() { return static_cast<Vst::IComponent *>(new Synth()); }

const ClassEntry kSynthClass = {INLINE_UID(0x51545359, 0x4E544831, 0x9E3B4C21, 0x7D00F002),
                                "QorTestSynth", "Instrument|Synth", make_synth};

} // namespace qortest_vst3
