// The minimal SDL2 program as a process of its own, for the whole-process start-up figures.
#include "MinimalSdlProgram.h"

int main(int argc, char** argv)
{
    RunMinimalSdlProgram(
        MinimalProgramPictures(argc > 1 ? argv[1] : std::string(QUILL_SOURCE_ASSETS) + "/images/"), [] {});
    return 0;
}
