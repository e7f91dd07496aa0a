/*
** platform/movie/gstreamer/frame_slot.h
** The latest video frame of a movie, handed from the streaming thread to
** the main thread: the sink stores a reference to its sample under a
** lock (no copy there), the painter copies the newest one into its image
** once. A frame the painter has not taken is replaced by a newer one.
*/
#pragma once

#include <cstdint>
#include <mutex>

typedef struct _GstSample GstSample;

namespace qor {

class FrameSlot {
public:
    FrameSlot() = default;
    ~FrameSlot();
    FrameSlot(const FrameSlot &) = delete;
    FrameSlot &operator=(const FrameSlot &) = delete;

    // Any thread: keeps a reference to the sample, dropping the older one.
    void put(GstSample *sample);
    // The size of the latest frame; false while there is none.
    bool size(int &width, int &height) const;
    // The number of the latest frame (0: none yet), so a painter copies
    // only what is new.
    uint64_t serial() const;
    // Copies the latest frame (4 bytes a pixel, B G R A in memory) into
    // rows of `stride` bytes of a width x height image, clipped to both;
    // false while there is no frame.
    bool copy_into(uint8_t *pixels, int stride, int width, int height) const;

private:
    mutable std::mutex lock_;
    GstSample *sample_ = nullptr;
    uint64_t serial_ = 0;
};

} // namespace qor
