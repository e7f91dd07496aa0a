/*
** midiaudio/plugins/wrapper_interface.cpp
** The calls back into the engine. A plug-in reports from any thread, the
** audio thread among them, so the symbols are made once up front and
** nothing here allocates.
*/
#include "midiaudio/plugins/wrapper_interface.h"

#include "qor/message.h"
#include "qor/symbol.h"

#include <cstdint>
#include <cstring>

namespace qor::plugins {

namespace {

// Offsets and flags of the engine's time record.
constexpr int kPosition = 24, kNumerator = 32, kDenominator = 40, kBarPosition = 72,
              kFlags = 96, kTempo = 120;
// Each flag is one bit, tested separately: a flags word of 10 (2 + 8) carries a position and a
// tempo, but no signature, and the transport is stopped.
constexpr int64_t kPositionValid = 2, kSignatureValid = 4, kTempoValid = 8, kPlaying = 16;

// The copy works at any alignment. The type chosen sets how many bytes are read, so a double at
// kTempo takes bytes 120 to 127 and the record must reach that far.
template <class T> T field(const char *record, int offset) {
    T v;
    std::memcpy(&v, record + offset, sizeof v);
    return v;
}

struct Selectors {
    symbol *parameterchanged = gensym("parameterchanged");
    symbol *processorchanged = gensym("processorchanged");
    symbol *timeupdate = gensym("timeupdate");
};
// The symbols are made on the first call, whichever thread makes it; later calls return the same
// object.
const Selectors &selectors() {
    static const Selectors s;
    return s;
}

// These signatures must match the owner's methods exactly, since the calls go through a cast
// pointer that nothing checks. The value travels as a plain float.
typedef void (*parameterchanged_fn)(void *owner, long index, float value);
typedef void (*timeupdate_fn)(void *owner, const char **record);

} // namespace

void wrapper_interface_prepare() { selectors(); }

WrapperInterface::WrapperInterface(object *owner) : owner_(owner) {
    // Without an owner the four cached pointers stay null, and every callback then does nothing or
    // returns an empty position.
    if (!owner_)
        return;
    // Method and target are kept as a pair because the call goes to the target found here, which
    // need not be the owner itself.
    parameterchanged_ = object_method_direct_getmethod(owner_, selectors().parameterchanged);
    parameterchangedTarget_ = object_method_direct_getobject(owner_, selectors().parameterchanged);
    timeupdate_ = object_method_direct_getmethod(owner_, selectors().timeupdate);
    timeupdateTarget_ = object_method_direct_getobject(owner_, selectors().timeupdate);
}

void WrapperInterface::audioProcessorParameterChanged(juce::AudioProcessor *, int index,
                                                      float value) {
    if (owner_ && parameterchanged_ && parameterchangedTarget_)
        reinterpret_cast<parameterchanged_fn>(reinterpret_cast<void (*)()>(parameterchanged_))(
            parameterchangedTarget_, long(index), value);
}

void WrapperInterface::audioProcessorChanged(juce::AudioProcessor *, const ChangeDetails &) {
    if (owner_)
        object_method(owner_, selectors().processorchanged);
}

void read_time_record(const char *record, juce::AudioPlayHead::PositionInfo &info) {
    const auto flags = field<int64_t>(record, kFlags);
    if (flags & kTempoValid)
        info.setBpm(field<double>(record, kTempo));
    if (flags & kSignatureValid)
        info.setTimeSignature(juce::AudioPlayHead::TimeSignature{
            field<int32_t>(record, kNumerator), field<int32_t>(record, kDenominator)});
    // Both times are set to zero whatever the flags say, so a plug-in sees a value here, unlike
    // the tempo or signature, which stay unset without their flag.
    info.setTimeInSeconds(0.0);
    info.setEditOriginTime(0.0);
    if (flags & kPositionValid) {
        const double position = field<double>(record, kPosition);
        info.setPpqPosition(position);
        // The record holds the distance into the bar: position 9.5 with bar position 1.5 puts the
        // bar's start at 8.0.
        info.setPpqPositionOfLastBarStart(position - field<double>(record, kBarPosition));
    }
    info.setFrameRate(juce::Optional<juce::AudioPlayHead::FrameRate>{});
    // Playing is only ever switched on here, so the caller must pass a fresh info; a reused one
    // would keep its old state.
    if (flags & kPlaying)
        info.setIsPlaying(true);
    info.setIsRecording(false);
}

juce::Optional<juce::AudioPlayHead::PositionInfo> WrapperInterface::getPosition() const {
    if (!owner_)
        return {};
    // Stays null when there is no method or it hands back no record, and the plug-in then gets no
    // position.
    const char *record = nullptr;
    if (timeupdate_ && timeupdateTarget_)
        reinterpret_cast<timeupdate_fn>(reinterpret_cast<void (*)()>(timeupdate_))(timeupdateTarget_,
                                                                                 &record);
    if (!record)
        return {};
    PositionInfo info;
    read_time_record(record, info);
    return info;
}

} // namespace qor::plugins
