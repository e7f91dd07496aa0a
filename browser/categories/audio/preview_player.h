/*
** browser/categories/audio/preview_player.h
** The sound preview's player: one file at a time through the toolkit's
** readers and transport, out of an audio device when one opens, silent
** otherwise. "open", "start" (from the beginning), "pause", "resume" and
** the output switch are called on the main thread; the blocks are pulled
** by the device's thread, or by whoever calls `render` when there is no
** device. Where the file stands (every 200 ms of sound) and its end come
** back to the main thread through a queue element.
*/
#pragma once

#include "qor/qelem.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace qor::owners {

class PreviewPlayer {
public:
    // What the player tells its owner, on the main thread: the position in
    // milliseconds while it plays, and that a file ended or was replaced.
    PreviewPlayer(std::function<void(double)> position, std::function<void()> ended);
    ~PreviewPlayer();
    PreviewPlayer(const PreviewPlayer &) = delete;
    PreviewPlayer &operator=(const PreviewPlayer &) = delete;

    // Loads a file (a full path), stopped at its start; false, keeping
    // nothing, when no reader takes it. A file that was loaded and had not
    // ended reports its end, as a replaced file does.
    bool open(const std::string &fullpath);
    // Lets the file go without a report: nothing is loaded afterwards.
    void unload();
    void start();  // from the beginning
    void pause();
    void resume(); // from where it stood
    // Audio on or off; the first "on" opens the device, when there is one.
    void output(bool on);
    bool has_device() const { return device_open_; }

    // The rate and block size blocks are pulled at (the device's, or the
    // caller's when it pulls them itself).
    void prepare(double rate, int block);
    // Fills the block with the file's sound (silence when nothing plays).
    // Any one thread at a time.
    void render(const juce::AudioSourceChannelInfo &block);

    // Whether the player may open audio devices at all (tests pull the
    // blocks themselves, with no device running beside them).
    static void use_devices(bool on);

    // The interval between position reports, in milliseconds of sound.
    static constexpr double kReportMs = 200;

private:
    static void deliver(PreviewPlayer *x);
    class Source;

    std::function<void(double)> on_position_;
    std::function<void()> on_ended_;

    juce::AudioFormatManager formats_;
    juce::AudioTransportSource transport_;
    std::unique_ptr<juce::AudioFormatReaderSource> reader_;
    std::unique_ptr<Source> source_;
    juce::AudioSourcePlayer source_player_;
    std::unique_ptr<juce::AudioDeviceManager> devices_;
    bool device_tried_ = false, device_open_ = false;

    // Held by the main thread's changes and tried by the pulling thread,
    // which plays silence rather than wait.
    std::mutex lock_;
    double rate_ = 44100;
    int block_ = 512;
    bool prepared_ = false;
    bool running_ = false;     // blocks are pulled from the file
    double since_report_ = 0;  // ms of sound since the last report
    bool end_told_ = true;     // the end of the loaded file was reported

    // What the pulling thread hands the main thread.
    std::atomic<double> position_ms_{0};
    std::atomic<bool> position_due_{false};
    std::atomic<int> ends_due_{0};
    qelem *reports_ = nullptr;
};

} // namespace qor::owners
