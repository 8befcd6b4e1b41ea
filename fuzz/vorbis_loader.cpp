// Fuzz target of the Ogg Vorbis reader: any bytes give a clip or a description, never a crash;
// a clip always holds whole frames of finite samples in -1..1.
#include "ClipInvariants.h"
#include "platform/audio/VorbisLoader.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CheckClipResult(quill::VorbisLoader::LoadMemory({ data, size }, "fuzz"));
    return 0;
}
