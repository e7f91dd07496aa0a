/*
** midiaudio/soundfiles/jsoundfile_playback.cpp
** Pulling the sound-file object's playback block by block: the resampler
** fills the next part of the playback buffer, which is copied into the
** caller's outputs. A block never runs past the buffer's end (it starts
** again at 0 first); outputs beyond the buffer's channels or frames are
** silence. No lock and no allocation once the resampler has its buffers.
*/
#include "midiaudio/soundfiles/jsoundfile.h"

#include <algorithm>

namespace qor::sndfile {

void jsoundfile_playsamples(jsoundfile *x, uint32_t channels, uint32_t frames, double **outputs) {
    if (!outputs)
        return;
    // Before "preparetoplay" the resampler has no buffers to fill.
    if (!x->resampler || !x->playbuffer || !x->blocksize) {
        for (uint32_t c = 0; c < channels; ++c)
            if (outputs[c])
                std::fill(outputs[c], outputs[c] + frames, 0.0);
        return;
    }
    juce::AudioBuffer<float> &buffer = *x->playbuffer;
    const int length = buffer.getNumSamples();
    const int n = int(std::min<uint32_t>(frames, uint32_t(length)));
    if (n <= 0)
        return;
    if (x->channelinfo.startSample + n > length)
        x->channelinfo.startSample = 0;
    x->channelinfo.numSamples = n;
    x->resampler->getNextAudioBlock(x->channelinfo);
    const uint32_t copied = std::min<uint32_t>(channels, uint32_t(buffer.getNumChannels()));
    for (uint32_t c = 0; c < channels; ++c) {
        double *out = outputs[c];
        if (!out)
            continue;
        if (c < copied) {
            const float *in = buffer.getReadPointer(int(c), x->channelinfo.startSample);
            for (int i = 0; i < n; ++i)
                out[i] = in[i];
            std::fill(out + n, out + frames, 0.0);
        } else {
            std::fill(out, out + frames, 0.0);
        }
    }
    x->channelinfo.startSample += n;
    if (x->channelinfo.startSample >= length)
        x->channelinfo.startSample -= length;
    if (!x->transport->isPlaying() && x->started && x->isopen) {
        x->started = 0;
        if (x->callback)
            x->callback(x->callbackowner);
    }
}

} // namespace qor::sndfile
