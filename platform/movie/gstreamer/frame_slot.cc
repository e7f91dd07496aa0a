/*
** platform/movie/gstreamer/frame_slot.cc
** One latest frame under a lock: the sink's reference swapped in, the
** painter's copy made outside the lock from a reference of its own.
*/
#include "platform/movie/gstreamer/frame_slot.h"

#include <gst/gst.h>
#include <gst/video/video.h>

#include <algorithm>
#include <cstring>

namespace qor {

// Holds one counted reference to the newest sample and a serial number, both guarded by lock_. The
// storing side swaps the pointer, while a reader adds its own reference under the lock and
// releases it after use, so a sample outlives its replacement for as long as a reader needs it.
// The serial grows with each swap, which shows a reader that something new came without touching
// the sample.
FrameSlot::~FrameSlot() {
    if (sample_)
        gst_sample_unref(sample_);
}

void FrameSlot::put(GstSample *sample) {
    if (sample)
        gst_sample_ref(sample);
    GstSample *old = nullptr;
    {
        const std::lock_guard<std::mutex> hold(lock_);
        old = sample_;
        sample_ = sample;
        ++serial_;
    }
    // Dropped after the lock is released: the last unref frees the sample and its buffer, and
    // readers need not wait for that.
    if (old)
        gst_sample_unref(old);
}

namespace {

bool video_info(GstSample *sample, GstVideoInfo &info) {
    GstCaps *caps = gst_sample_get_caps(sample);
    return caps && gst_video_info_from_caps(&info, caps);
}

} // namespace

bool FrameSlot::size(int &width, int &height) const {
    GstSample *sample = nullptr;
    {
        const std::lock_guard<std::mutex> hold(lock_);
        if (sample_)
            sample = gst_sample_ref(sample_);
    }
    if (!sample)
        return false;
    GstVideoInfo info;
    const bool ok = video_info(sample, info);
    if (ok) {
        width = GST_VIDEO_INFO_WIDTH(&info);
        height = GST_VIDEO_INFO_HEIGHT(&info);
    }
    gst_sample_unref(sample);
    return ok;
}

uint64_t FrameSlot::serial() const {
    const std::lock_guard<std::mutex> hold(lock_);
    return serial_;
}

bool FrameSlot::copy_into(uint8_t *pixels, int stride, int width, int height) const {
    GstSample *sample = nullptr;
    {
        const std::lock_guard<std::mutex> hold(lock_);
        if (sample_)
            sample = gst_sample_ref(sample_);
    }
    if (!sample)
        return false;
    GstVideoInfo info;
    GstBuffer *buffer = gst_sample_get_buffer(sample);
    GstVideoFrame frame;
    bool copied = false;
    if (buffer && video_info(sample, info) && gst_video_frame_map(&frame, &info, buffer, GST_MAP_READ)) {
        const auto *from = static_cast<const uint8_t *>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0));
        const int fromStride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0);
        const int rows = std::min(height, GST_VIDEO_FRAME_HEIGHT(&frame));
        const size_t bytes = size_t(std::min(width, GST_VIDEO_FRAME_WIDTH(&frame))) * 4;
        // One block copy works only when the rows are contiguous on both sides: 640 pixels give
        // 2560 bytes, so both strides must be 2560. Otherwise each row is copied alone, and target
        // bytes beyond the clipped width stay untouched.
        if (fromStride == stride && bytes == size_t(stride))
            std::memcpy(pixels, from, bytes * size_t(rows));
        else
            for (int y = 0; y < rows; ++y)
                std::memcpy(pixels + size_t(y) * size_t(stride), from + size_t(y) * size_t(fromStride), bytes);
        gst_video_frame_unmap(&frame);
        copied = true;
    }
    gst_sample_unref(sample);
    return copied;
}

} // namespace qor

