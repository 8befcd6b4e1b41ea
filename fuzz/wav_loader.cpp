// Fuzz target of the WAV reader: any bytes give a clip or a description, never a crash; a clip
// always holds whole frames of finite samples in -1..1.
#include "ClipInvariants.h"
#include "platform/audio/WavLoader.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CheckClipResult(quill::WavLoader::LoadMemory({ data, size }, "fuzz"));
    return 0;
}
