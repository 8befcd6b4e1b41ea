// A capture backend that starts and never delivers a sample, as a microphone that hangs: for
// the tests of the wait for a first sample and its give-up.
#pragma once

#include "platform/audio/CaptureSource.h"

#include <string>

namespace quilltest {

struct HungCaptureDevice : quill::CaptureSource {
    HungCaptureDevice()
        : CaptureSource(1)
    {
    }
    std::string Name() const override { return "hung"; }
    bool Begin(quill::AudioMixer&, std::uint32_t, int) override { return true; }
    void Finish() override { }
};

} // namespace quilltest
