// Registration of the engine tests' small components.
#include "support/TestComponents.h"

namespace quilltest {

// Registration happens in the lambda, which runs during static initialization; the bool exists
// only to give it something to initialize. Text names are paired with member pointers for the two
// components and the record, and with values for the enum. Recorder's callbacks and its frames
// counter get no name here.
static const bool registeredTestComponents = [] {
    quill::RegisterComponent<Recorder>("Recorder", [](auto& t) {
        t.Field("tag", &Recorder::tag);
        t.Field("number", &Recorder::number);
        t.Field("speed", &Recorder::speed);
        t.Field("perFrame", &Recorder::perFrame);
        t.Field("target", &Recorder::target);
        t.Field("peer", &Recorder::peer);
        t.Field("numbers", &Recorder::numbers);
    });
    // Step and Mode are registered ahead of Sequencer, whose stepL and mode are made of them.
    quill::RegisterRecord<Step>("Step", [](auto& t) {
        t.Field("name", &Step::name);
        t.Field("seconds", &Step::seconds);
        t.Field("values", &Step::values);
    });
    quill::RegisterEnum<Mode>({ { "Slow", Mode::Slow }, { "Fast", Mode::Fast } });
    quill::RegisterComponent<Sequencer>("Sequencer", [](auto& t) {
        t.Field("stepL", &Sequencer::stepL);
        t.Field("mode", &Sequencer::mode);
        t.Field("tint", &Sequencer::tint);
        t.Field("size", &Sequencer::size);
        t.Field("targetL", &Sequencer::targetL);
        t.Field("flags", &Sequencer::flags);
    });
    return true;
}();

} // namespace quilltest
