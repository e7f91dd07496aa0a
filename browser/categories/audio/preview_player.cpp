/*
** browser/categories/audio/preview_player.cpp
** The preview player. The transport is started once per file and left
** running: pausing only stops the pulling here, since the toolkit's own
** stop waits for a block that no thread may be pulling.
*/
#include "browser/categories/audio/preview_player.h"

#include <algorithm>
#include <utility>

namespace qor::owners {

namespace {

// Plays one sound file at a time, pulled in blocks by an audio device or by the caller. A file is
// loaded with open, set going from its beginning with start, and then gated by pause and resume
// through a running flag that render checks. The lock keeps file changes and rendering apart.
// Render never calls the callbacks: it notes that a position or an end is due and sets a queue
// element, whose deliver makes the calls outside the lock.
std::atomic<bool> g_use_devices{true};

} // namespace

// What the device's thread pulls.
class PreviewPlayer::Source : public juce::AudioSource {
public:
    explicit Source(PreviewPlayer &player) : player_(player) {}
    void prepareToPlay(int block, double rate) override { player_.prepare(rate, block); }
    // Nothing is released when a device stops, so the transport stays prepared for the next pull.
    void releaseResources() override {}
    void getNextAudioBlock(const juce::AudioSourceChannelInfo &block) override { player_.render(block); }

private:
    PreviewPlayer &player_;
};

PreviewPlayer::PreviewPlayer(std::function<void(double)> position, std::function<void()> ended)
    : on_position_(std::move(position)), on_ended_(std::move(ended)) {
    // The sound files the content index lists as audio.
    formats_.registerFormat(new juce::WavAudioFormat(), true);
    formats_.registerFormat(new juce::AiffAudioFormat(), false);
    source_ = std::make_unique<Source>(*this);
    source_player_.setSource(source_.get());
    reports_ = qelem_new(this, reinterpret_cast<qelemfn>(&PreviewPlayer::deliver));
    // A first rate and block size let render work before a device or the caller gives its own.
    prepare(44100, 512);
}

PreviewPlayer::~PreviewPlayer() {
    // The device is detached first, so its thread no longer pulls while the rest is taken apart.
    // The transport then lets go of the reader before the reader is destroyed, and the queue
    // element goes last because render may set it.
    if (devices_) {
        devices_->removeAudioCallback(&source_player_);
        devices_->closeAudioDevice();
    }
    source_player_.setSource(nullptr);
    {
        std::lock_guard<std::mutex> hold(lock_);
        transport_.setSource(nullptr);
        reader_.reset();
    }
    qelem_free(reports_);
}

void PreviewPlayer::use_devices(bool on) { g_use_devices = on; }

bool PreviewPlayer::open(const std::string &fullpath) {
    juce::AudioFormatReader *reader = formats_.createReaderFor(juce::File(juce::String::fromUTF8(fullpath.c_str())));
    // An unreadable file leaves the loaded one as it was, still playing if it played.
    if (!reader)
        return false;
    // The reader source owns the reader from here on. It is built before the lock is taken, so
    // rendering is not held up by opening the file.
    auto next = std::make_unique<juce::AudioFormatReaderSource>(reader, true);
    bool replaced = false;
    {
        std::lock_guard<std::mutex> hold(lock_);
        // A file that already ended has told its end; one still loaded
        // tells it now.
        replaced = reader_ != nullptr && !end_told_;
        // The transport must drop the old source before the next line destroys it.
        transport_.setSource(nullptr);
        reader_ = std::move(next);
        // Two channels out, a mono file on both; the transport converts the
        // file's rate to the one blocks are pulled at.
        transport_.setSource(reader_.get(), 0, nullptr, reader->sampleRate, 2);
        running_ = false;
        end_told_ = false;
        since_report_ = 0;
        position_ms_ = 0;
    }
    if (replaced) {
        // Ends are counted, not flagged: two files replaced before deliver runs still give two
        // calls.
        ends_due_++;
        qelem_set(reports_);
    }
    return true;
}

void PreviewPlayer::unload() {
    std::lock_guard<std::mutex> hold(lock_);
    transport_.setSource(nullptr);
    // With no reader left, a later open finds nothing replaced, so an unloaded file never reports
    // an end.
    reader_.reset();
    running_ = false;
    end_told_ = true;
    position_ms_ = 0;
}

void PreviewPlayer::start() {
    std::lock_guard<std::mutex> hold(lock_);
    if (!reader_)
        return;
    transport_.setPosition(0);
    // If the transport still runs from an earlier start, setting the position to 0 was enough to
    // replay the file.
    if (!transport_.isPlaying())
        transport_.start();
    running_ = true;
    end_told_ = false;
    since_report_ = 0;
    position_ms_ = 0;
}

void PreviewPlayer::pause() {
    std::lock_guard<std::mutex> hold(lock_);
    running_ = false;
}

void PreviewPlayer::resume() {
    std::lock_guard<std::mutex> hold(lock_);
    // A file that has told its end cannot be resumed; it takes start to play it again.
    if (reader_ && !end_told_)
        running_ = true;
}

void PreviewPlayer::output(bool on) {
    if (on && !device_tried_ && g_use_devices) {
        // The device is tried once per player, and a failure is not retried. While devices are
        // switched off the flag stays unset, so a later call can still try.
        device_tried_ = true;
        devices_ = std::make_unique<juce::AudioDeviceManager>();
        const juce::String failed = devices_->initialise(0, 2, nullptr, true);
        if (failed.isEmpty() && devices_->getCurrentAudioDeviceType() != "ALSA")
            devices_->setCurrentAudioDeviceType("ALSA", true);
        device_open_ = failed.isEmpty() && devices_->getCurrentAudioDevice() != nullptr;
        if (!device_open_)
            devices_.reset(); // silent: nothing pulls but the caller
    }
    if (!devices_)
        return;
    // Turning output off only detaches the callback; the device stays open for the next time.
    // Attaching it to a running device leads to prepare with that device's rate and block size.
    if (on)
        devices_->addAudioCallback(&source_player_);
    else
        devices_->removeAudioCallback(&source_player_);
}

void PreviewPlayer::prepare(double rate, int block) {
    std::lock_guard<std::mutex> hold(lock_);
    // Render divides by the rate, so zero or less falls back to 44100.
    rate_ = rate > 0 ? rate : 44100;
    block_ = std::max(block, 1);
    transport_.prepareToPlay(block_, rate_);
    prepared_ = true;
}

void PreviewPlayer::render(const juce::AudioSourceChannelInfo &block) {
    // The audio thread never waits: if another call holds the lock, this block is silent. The
    // buffer has to be cleared, or whatever it held would be heard.
    std::unique_lock<std::mutex> hold(lock_, std::try_to_lock);
    if (!hold.owns_lock() || !running_ || !reader_ || !prepared_) {
        block.clearActiveBufferRegion();
        return;
    }
    transport_.getNextAudioBlock(block);
    position_ms_ = transport_.getCurrentPosition() * 1000.0;
    // Time is counted in samples pulled: 512 samples at 44100 add about 11.6 ms.
    since_report_ += block.numSamples * 1000.0 / rate_;
    bool due = false;
    if (since_report_ >= kReportMs) {
        since_report_ = 0;
        position_due_ = true;
        due = true;
    }
    // The end is noted once, together with a last position, and stops the pulling until start or
    // open resets it.
    if (transport_.hasStreamFinished() && !end_told_) {
        end_told_ = true;
        running_ = false;
        position_due_ = true;
        ends_due_++;
        due = true;
    }
    if (due)
        qelem_set(reports_);
}

void PreviewPlayer::deliver(PreviewPlayer *x) {
    // The flag is cleared before the call, so a position that falls due during the callback is
    // kept for the next delivery. The position goes out before the ends. No lock is held, so a
    // callback may call open or start.
    if (x->position_due_.exchange(false) && x->on_position_)
        x->on_position_(x->position_ms_);
    for (int n = x->ends_due_.exchange(0); n > 0; n--)
        if (x->on_ended_)
            x->on_ended_();
}

} // namespace qor::owners
