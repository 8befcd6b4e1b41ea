// A check of a value read from a scene file that completes only after the load, so that the
// load need not wait for it: a picture whose pixels decode at their first use, or on a worker
// once its scene has drawn a frame. The engine steps it at the end of each frame and reports a
// failure then, with its place in the file.
#pragma once

namespace quill {

class LateCheck {
public:
    virtual ~LateCheck() = default;
    virtual void Begin() = 0; // a frame of the scene was drawn: the rest may go to the background
    virtual bool Settled() const = 0; // Finish will not wait
    virtual void Finish() = 0; // throws FieldError, at the value's offset, when the value is bad
};

} // namespace quill
