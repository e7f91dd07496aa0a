/*
** platform/movie/gstreamer/gst_movie_player.cc
** The movie module: the GStreamer pipeline behind a movie, made,
** prerolled, queried and told to seek, pause and resume; its video goes
** to an "appsink" asking for B G R A frames, which land in one
** latest-frame slot. Opened paused on its first frame; a file that does
** not preroll within five seconds, or holds no video, is refused with
** GStreamer's reason.
*/
#include "platform/movie/gstreamer/frame_slot.h"
#include "platform/movie/movie_player.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <algorithm>
#include <mutex>

namespace qor {

namespace {

// Builds a playbin pipeline whose appsink callbacks store samples in the player's slot from a
// streaming thread, while the control methods run on the caller's thread. Opening configures both
// sinks first, then asks for PAUSED, waits for the change and takes the movie's size from the
// prerolled frame. Whether it plays is a flag kept by pause and resume and cleared when the bus
// reports the end or an error, so the bus has to be drained before the flag is trusted.
constexpr GstClockTime kSettleWait = 5 * GST_SECOND;

// The data is the SinkData record made in open, read as the pair that is its first member, so that
// pair must stay first.
GstFlowReturn on_sample(GstAppSink *sink, gpointer data, bool preroll) {
    auto *player_slot = static_cast<std::pair<FrameSlot *, std::function<void()> *> *>(data);
    GstSample *sample = preroll ? gst_app_sink_pull_preroll(sink) : gst_app_sink_pull_sample(sink);
    if (!sample)
        return GST_FLOW_OK;
    // The slot takes its own reference, so the pulled one is released here. The callback comes
    // after the store, so whoever it wakes already finds the new serial.
    player_slot->first->put(sample);
    gst_sample_unref(sample);
    if (*player_slot->second)
        (*player_slot->second)();
    return GST_FLOW_OK;
}

GstFlowReturn on_new_preroll(GstAppSink *sink, gpointer data) { return on_sample(sink, data, true); }
GstFlowReturn on_new_sample(GstAppSink *sink, gpointer data) { return on_sample(sink, data, false); }

std::string error_of(GstElement *pipeline) {
    GstBus *bus = gst_element_get_bus(pipeline);
    std::string text = "cannot be played";
    // Errors are taken off the bus until none is left, so the last one supplies the text; the
    // default stands when there is none.
    while (GstMessage *m = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR)) {
        GError *e = nullptr;
        gst_message_parse_error(m, &e, nullptr);
        if (e) {
            text = e->message;
            g_error_free(e);
        }
        gst_message_unref(m);
    }
    gst_object_unref(bus);
    return text;
}

} // namespace

class GstMoviePlayer final : public MoviePlayer {
public:
    static MoviePlayer *open(const std::string &file, std::string &error, std::function<void()> frame_ready,
                             const char *audio_sink);
    ~GstMoviePlayer() override;
    double duration_ms() override;
    double position() override;
    bool playing() override;
    void pause() override;
    void resume() override;
    void seek(double fraction) override;
    int width() const override { return width_; }
    int height() const override { return height_; }
    uint64_t frame_serial() const override { return slot_.serial(); }
    bool copy_frame(uint8_t *pixels, int stride, int width, int height) const override {
        return slot_.copy_into(pixels, stride, width, height);
    }

private:
    GstMoviePlayer() = default;
    void take_messages();
    // Waits for the pipeline to finish changing state; false on an error.
    bool settle();

    GstElement *pipeline_ = nullptr;
    FrameSlot slot_;
    std::function<void()> frame_ready_;
    bool playing_ = false;
    int width_ = 0, height_ = 0;
};

bool gst_ready() { return gst_init_check(nullptr, nullptr, nullptr); }

// The callback record lives as long as the sink: freed with the player.
struct SinkData {
    std::pair<FrameSlot *, std::function<void()> *> pair;
};

MoviePlayer *GstMoviePlayer::open(const std::string &file, std::string &error,
                                               std::function<void()> frame_ready, const char *audio_sink) {
    GError *uri_error = nullptr;
    gchar *uri = gst_filename_to_uri(file.c_str(), &uri_error);
    if (!uri) {
        error = uri_error ? uri_error->message : "not a file name";
        if (uri_error)
            g_error_free(uri_error);
        return nullptr;
    }
    std::unique_ptr<GstMoviePlayer> player(new GstMoviePlayer());
    player->frame_ready_ = std::move(frame_ready);
    player->pipeline_ = gst_element_factory_make("playbin", nullptr);
    GstElement *video = gst_element_factory_make("appsink", nullptr);
    GstElement *audio = gst_element_factory_make(audio_sink ? audio_sink : "autoaudiosink", nullptr);
    if (!player->pipeline_ || !video || !audio) {
        g_free(uri);
        // The sinks are not yet owned by a playbin and are freed by hand; a pipeline that was made
        // is released by the player's destructor.
        for (GstElement *e : {video, audio})
            if (e)
                gst_object_unref(e);
        error = "the player's elements are missing";
        return nullptr;
    }
    // Turns the floating reference into one the player owns, matched by the unref in the
    // destructor.
    gst_object_ref_sink(player->pipeline_);
    GstCaps *caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGRA", nullptr);
    // The sink queues a single frame and drops the older one when full, so a slow reader never
    // stalls decoding.
    g_object_set(video, "caps", caps, "max-buffers", 1, "drop", TRUE, nullptr);
    gst_caps_unref(caps);
    // These addresses point into the heap-allocated player, so they stay valid when open releases
    // it to the caller.
    auto *data = new SinkData{{&player->slot_, &player->frame_ready_}};
    GstAppSinkCallbacks callbacks{};
    callbacks.new_preroll = on_new_preroll;
    callbacks.new_sample = on_new_sample;
    gst_app_sink_set_callbacks(GST_APP_SINK(video), &callbacks, data, [](gpointer d) {
        delete static_cast<SinkData *>(d);
    });
    // A sink that does not follow the clock (a "fakesink") would run the
    // movie as fast as it can decode.
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(audio), "sync"))
        g_object_set(audio, "sync", TRUE, nullptr);
    // The playbin takes over the floating references of both sinks, which is why neither is
    // unreferenced here.
    g_object_set(player->pipeline_, "uri", uri, "video-sink", video, "audio-sink", audio, nullptr);
    g_free(uri);
    if (gst_element_set_state(player->pipeline_, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE ||
        !player->settle()) {
        error = error_of(player->pipeline_);
        return nullptr;
    }
    // The size is read once, from the first frame; width() and height() keep answering it
    // afterwards.
    if (!player->slot_.size(player->width_, player->height_)) {
        error = "holds no video";
        return nullptr;
    }
    return player.release();
}

GstMoviePlayer::~GstMoviePlayer() {
    if (!pipeline_)
        return;
    // Going to NULL stops the streaming threads, so no callback can reach slot_ or frame_ready_
    // once the members are destroyed. An element must also be in NULL before its last unref.
    gst_element_set_state(pipeline_, GST_STATE_NULL);
    gst_object_unref(pipeline_);
}

bool GstMoviePlayer::settle() {
    // Only FAILURE counts as an error. A wait that runs out returns ASYNC and gives true, so open
    // still has to ask the slot whether a frame came.
    return gst_element_get_state(pipeline_, nullptr, nullptr, kSettleWait) != GST_STATE_CHANGE_FAILURE;
}

void GstMoviePlayer::take_messages() {
    GstBus *bus = gst_element_get_bus(pipeline_);
    // The filtered pop also discards messages of other kinds on its way, which keeps the bus from
    // filling up.
    while (GstMessage *m = gst_bus_pop_filtered(bus, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR))) {
        playing_ = false;
        gst_message_unref(m);
    }
    gst_object_unref(bus);
}

double GstMoviePlayer::duration_ms() {
    gint64 d = 0;
    if (!gst_element_query_duration(pipeline_, GST_FORMAT_TIME, &d) || d <= 0)
        return 0;
    return double(d) / double(GST_MSECOND);
}

double GstMoviePlayer::position() {
    gint64 p = 0, d = 0;
    if (!gst_element_query_position(pipeline_, GST_FORMAT_TIME, &p) ||
        !gst_element_query_duration(pipeline_, GST_FORMAT_TIME, &d) || d <= 0)
        return 0;
    // A position past the reported duration is held at 1; 30 s into a 120 s movie gives 0.25.
    return std::clamp(double(p) / double(d), 0.0, 1.0);
}

bool GstMoviePlayer::playing() {
    take_messages();
    return playing_;
}

void GstMoviePlayer::pause() {
    gst_element_set_state(pipeline_, GST_STATE_PAUSED);
    settle();
    playing_ = false;
}

void GstMoviePlayer::resume() {
    // Clears an end or error left from earlier playing; otherwise the next playing() would find it
    // and reset the flag set below.
    take_messages();
    if (gst_element_set_state(pipeline_, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE && settle())
        playing_ = true;
}

void GstMoviePlayer::seek(double fraction) {
    gint64 d = 0;
    if (!gst_element_query_duration(pipeline_, GST_FORMAT_TIME, &d) || d <= 0)
        return;
    // Half of a 120 s movie gives 60,000,000,000 ns; fractions outside 0..1 land on the start or
    // the end.
    const auto at = gint64(std::clamp(fraction, 0.0, 1.0) * double(d));
    // The flush discards queued data, so even a paused pipeline prerolls a new frame, and ACCURATE
    // asks for the exact time rather than a nearby keyframe. playing_ is left as it was.
    if (gst_element_seek_simple(pipeline_, GST_FORMAT_TIME, GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                                at))
        settle();
}

const MovieBackend kBackend{gst_ready, GstMoviePlayer::open};

} // namespace qor

// C linkage keeps the name unmangled and default visibility exports it, so the loader's dlsym can
// find it.
extern "C" __attribute__((visibility("default"))) const qor::MovieBackend *qor_movie_backend() { return &qor::kBackend; }

