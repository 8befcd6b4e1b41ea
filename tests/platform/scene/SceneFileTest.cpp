// Scene and template files: fields and references, the dump read back, bad files refused whole.
#include "platform/scene/SceneFile.h"

#include "platform/log/Log.h"
#include "platform/resources/Resources.h"
#include "support/TestComponents.h"

#include <fstream>
#include <gtest/gtest.h>

using namespace quill;
using quilltest::Recorder;
using quilltest::Sequencer;

namespace {

// Loads scene JSON through the engine or straight through SceneFile and checks the objects, the
// error text and the hooks that ran. Text comes out as root objects held by the caller's vector or
// by the engine, and Dump turns roots back into text. Recorder components write their hooks to one
// shared quilltest::Journal, so a test clears it just before the part it measures.
// Resources::SetRoot has to come before scenes or templates are asked for by name.
TEST(SceneFile, LoadsFieldsRecordsEnumsColoursAndReferencesByPath)
{
    Engine engine;
    ASSERT_TRUE(engine.LoadSceneFile(std::string(QUILL_TEST_DATA) + "/scenes/references.json").ok);
    SceneObject* play = engine.Find("Canvas/Menu/Play");
    ASSERT_NE(play, nullptr);
    auto* r = play->GetComponent<Recorder>();
    EXPECT_EQ(r->tag, "play");
    EXPECT_EQ(r->number, 7);
    EXPECT_FLOAT_EQ(r->speed, 2.5f);
    EXPECT_EQ(r->numbers, (std::vector<int> { 1, 2, 3 }));
    EXPECT_EQ(r->target.Get(), engine.Find("Canvas/Menu"));
    EXPECT_EQ(r->peer.Get(), engine.Find("Canvas/Menu/Other")->GetComponent<Recorder>());
    // The two recorders point at each other, so whichever is built first refers to one that does
    // not exist yet. References can therefore be resolved only once both objects are there.
    EXPECT_EQ(engine.Find("Canvas/Menu/Other")->GetComponent<Recorder>()->peer.Get(), r);
    EXPECT_EQ(engine.Find("Canvas")->LocalPosition(), (Vec3 { 1, 2, 3 }));

    auto* seq = engine.Find("Seq")->GetComponent<Sequencer>();
    EXPECT_EQ(seq->mode, quilltest::Mode::Fast);
    EXPECT_FLOAT_EQ(seq->tint.r, 1.0f);
    // The file's alpha is one of 256 levels: 128 / 255 is about 0.502, not exactly one half, hence
    // the comparison with a tolerance.
    EXPECT_NEAR(seq->tint.a, 128 / 255.0f, 1e-6);
    EXPECT_EQ(seq->size, (Vec2 { 10, 20 }));
    ASSERT_EQ(seq->stepL.size(), 2u);
    EXPECT_EQ(seq->stepL[0], (quilltest::Step { "in", 0.5f, { 4 } }));
    EXPECT_EQ(seq->stepL[1].name, "out");
    ASSERT_EQ(seq->targetL.size(), 2u);
    EXPECT_EQ(seq->targetL[0].Get(), play);
    // An entry without a target keeps its place in the list as an empty handle, so the size stays
    // 2 and later indices would not shift.
    EXPECT_FALSE(seq->targetL[1]);
}

// Compares the two dumps as text, because the second load makes new objects whose addresses cannot
// match the first ones.
TEST(SceneFile, DumpReadsBackToTheSameTree)
{
    Engine engine;
    // Declared after the engine, so the objects are destroyed first, while their engine still
    // exists.
    std::vector<std::unique_ptr<SceneObject>> roots;
    ASSERT_TRUE(SceneFile::Load(engine, std::string(QUILL_TEST_DATA) + "/scenes/references.json", roots).ok);
    std::vector<SceneObject*> raw { roots[0].get() };
    std::string dump = SceneFile::Dump(raw);
    // A reference to a component is written as the object's path, a colon and the component type;
    // one to an object is the path alone.
    EXPECT_NE(dump.find("\"peer\" : \"Canvas/Menu/Other:Recorder\""), std::string::npos) << dump;
    std::vector<std::unique_ptr<SceneObject>> again;
    LoadResult r = SceneFile::LoadText(engine, dump, "dump.json", again);
    ASSERT_TRUE(r.ok) << r.error;
    std::vector<SceneObject*> raw2 { again[0].get() };
    EXPECT_EQ(SceneFile::Dump(raw2), dump);
}

TEST(SceneFile, ABadFileIsRefusedWholeWithFileLineColumnAndField)
{
    // The expected text is searched for inside the error, so the syntax cases can give just file
    // and line and leave the parser's own wording open.
    struct Case {
        const char* text;
        const char* expected;
    };
    // Line and column count from 1 and point at the offending value, even when its key is what is
    // wrong. In the "Nope" case the third line has 27 characters before the quote that opens the
    // value, which gives 3:28; for "tga" the place is that of "x", 3:47.
    const Case cases[] = {
        { "{ \"objects\": [ { \"name\": \"A\", } ] }", "bad.json:1:" }, // syntax (trailing comma)
        { "{\"objects\": [\n {\"name\": \"A\",\n  \"components\": [ {\"type\": \"Nope\"} ]}]}",
            "bad.json:3:28: A: unknown component type \"Nope\"" },
        { "{\"objects\": [\n {\"name\": \"A\",\n  \"components\": [ {\"type\": \"Recorder\", \"tga\": \"x\"} ]}]}",
            "bad.json:3:47: A: Recorder.tga: unknown field" },
        { "{\"objects\": [\n {\"name\": \"A\",\n  \"components\": [ {\"type\": \"Recorder\", \"number\": \"7\"} ]}]}",
            "bad.json:3:50: A: Recorder.number: expected a whole number" },
        { "{\"objects\": [\n {\"name\": \"A\", \"children\": [ {\"name\": \"B\",\n  \"components\": [ {\"type\": "
          "\"Recorder\", \"target\": \"A/C\"} ]}]}]}",
            "bad.json:3:50: A/B: Recorder.target: no object at \"A/C\"" },
        { "{\"objects\": [ {\"name\": \"S\", \"components\": [ {\"type\": \"Sequencer\", \"stepL\": [ {\"name\": "
          "\"a\"}, {\"seconds\": \"x\"} ]} ]} ]}",
            "S: Sequencer.stepL[1] > Step.seconds: expected a number" },
        { "{\"objects\": [ {\"name\": \"S\", \"components\": [ {\"type\": \"Sequencer\", \"mode\": \"Medium\"} ]} ]}",
            "S: Sequencer.mode: unknown value \"Medium\" (one of: Slow, Fast)" },
        { "{\"objects\": [ {\"name\": \"S\", \"components\": [ {\"type\": \"Recorder\", \"peer\": \"S:Sequencer\"} ]} "
          "]}",
            "S: Recorder.peer: no Sequencer on \"S\"" },
        { "{\"objects\": [ {\"name\": \"S\", \"position\": [1]} ]}", "S: position: expected a list of 2 to 3 numbers" },
        { "{\"objects\": [ {\"nam\": \"S\"} ]}", "unknown key \"nam\"" },
        { "{\"objects\": [ {\"name\": \"S\", \"name\": \"T\"} ]}", "bad.json:1:" }, // duplicate key
        { "[]", "an object with an \"objects\" list" },
    };
    for (const Case& c : cases) {
        Engine engine;
        std::vector<std::unique_ptr<SceneObject>> roots;
        // The journal outlives each engine, so lines from an earlier case would otherwise fail the
        // check at the end of this one.
        quilltest::Journal().clear();
        LoadResult r = SceneFile::LoadText(engine, c.text, "bad.json", roots);
        EXPECT_FALSE(r.ok) << c.text;
        EXPECT_NE(r.error.find(c.expected), std::string::npos) << "got: " << r.error;
        // Object A is well formed in several cases and still must not be handed out: the caller
        // gets the whole file or nothing.
        EXPECT_TRUE(roots.empty());
        EXPECT_TRUE(quilltest::Journal().empty()); // nothing half-loaded ran
    }
}

// The reader quotes the input whole for a bad number or a duplicate key; a quote as long as the
// file must give one short error line with its place, not a crash.
TEST(SceneFile, AHugeQuotedSyntaxErrorGivesOneShortLineWithItsPlace)
{
    const std::string huge(200000, '7');
    struct Case {
        std::string text;
        const char* expected;
    };
    const Case cases[] = {
        { "{\"objects\": [ {\"name\": \"S\", \"position\": [-" + huge + "e]} ]}", "big.json:1:" },
        { "{\"objects\": [ {\"name\": \"S\",\n \"" + huge + "\": 1, \"" + huge + "\": 2} ]}", "big.json:2:" },
    };
    for (const Case& c : cases) {
        Engine engine;
        std::vector<std::unique_ptr<SceneObject>> roots;
        LoadResult r = SceneFile::LoadText(engine, c.text, "big.json", roots);
        EXPECT_FALSE(r.ok);
        // rfind with position 0 matches at the start alone, so the place has to open the message.
        // The failure output is cut to 200 characters because the error itself might be as long as
        // the input.
        EXPECT_EQ(r.error.rfind(c.expected, 0), 0u) << r.error.substr(0, 200);
        EXPECT_NE(r.error.find("syntax error: "), std::string::npos) << r.error.substr(0, 200);
        EXPECT_LT(r.error.size(), 300u) << r.error.substr(0, 200);
        EXPECT_EQ(r.error.find('\n'), std::string::npos) << r.error.substr(0, 200);
    }
}

// A scene of very many roots: loading the next scene and ending the engine tear every one
// down, in order at the load, with no root left behind and the kept ones kept.
TEST(SceneFile, ASceneOfManyRootsIsTornDownWholeInOrder)
{
    const int count = 50000;
    std::string many = "{\"objects\": [";
    // All the roots share the name R; the running number in the tag is what tells their journal
    // lines apart.
    for (int i = 0; i < count; ++i)
        many += std::string(i ? "," : "") + "{\"name\": \"R\", \"components\": [{\"type\": \"Recorder\", \"tag\": \""
            + std::to_string(i) + "\"}]}";
    many += "]}";
    const std::string file = testing::TempDir() + "many-roots.json";
    // The temporary stream is closed at the end of this statement, so the file is complete on disk
    // before the engine reads it.
    std::ofstream(file) << many;
    const std::string next = testing::TempDir() + "next-scene.json";
    std::ofstream(next) << "{\"objects\": [ {\"name\": \"N\"} ]}";
    {
        // The inner scope ends the engine before the last count is taken, so its destructor's
        // hooks are in the journal by then.
        Engine engine;
        ASSERT_TRUE(engine.LoadSceneFile(file).ok);
        SceneObject& kept = engine.CreateObject("Kept");
        engine.KeepOnLoad(kept);
        // Drops the create and enable lines of the first load; what follows comes from the switch
        // to the next scene.
        quilltest::Journal().clear();
        ASSERT_TRUE(engine.LoadSceneFile(next).ok);
        std::vector<std::string> destroyed;
        for (const std::string& line : quilltest::Journal())
            if (line.ends_with(".destroy")) destroyed.push_back(line);
        // Neither Kept nor N has a component, so they add no lines and the count is exactly that
        // of the recorders.
        ASSERT_EQ(destroyed.size(), static_cast<std::size_t>(count));
        EXPECT_EQ(destroyed.front(), "0.destroy");
        EXPECT_EQ(destroyed.back(), std::to_string(count - 1) + ".destroy");
        // The two roots are Kept, which was marked to survive, and N from the new scene.
        EXPECT_EQ(engine.Roots().size(), 2u);
        EXPECT_NE(engine.Find("Kept"), nullptr);
        EXPECT_NE(engine.Find("N"), nullptr);

        // Fills the engine again so that this time its destructor, not a scene load, has to tear
        // down the 50000 roots.
        ASSERT_TRUE(engine.LoadSceneFile(file).ok);
        quilltest::Journal().clear();
    }
    int destroyedAtEnd = 0;
    for (const std::string& line : quilltest::Journal())
        destroyedAtEnd += line.ends_with(".destroy");
    // Only the number is checked here, not the order.
    EXPECT_EQ(destroyedAtEnd, count);
}

TEST(SceneFile, AFailedSceneLoadKeepsTheCurrentScene)
{
    Engine engine;
    Resources::SetRoot(QUILL_TEST_DATA);
    // Indices into this list are the scene numbers: 0 is "references", 1 is "missing".
    engine.SetBuildOrder({ "references", "missing" });
    ASSERT_TRUE(engine.LoadSceneNow(0).ok);
    LogCapture log;
    // Only notes the request; the load is tried inside Frame, so its failure shows up in the log
    // and not as a return value here.
    engine.LoadScene(1);
    engine.Frame(0.016f);
    EXPECT_NE(engine.Find("Canvas"), nullptr);
    EXPECT_EQ(engine.ActiveSceneIndex(), 0);
    EXPECT_TRUE(log.Contains("scene 1 not loaded"));
    // An index beyond the two entries is refused at the call itself, unlike a listed scene that
    // turns out not to load.
    EXPECT_THROW(engine.LoadScene(7), std::out_of_range);
}

TEST(SceneFile, TemplatesLoadOnceAndMissingOnesGiveNoneWithAnErrorLine)
{
    Engine engine;
    Resources::SetRoot(QUILL_TEST_DATA);
    LogCapture log;
    const SceneObject* t = engine.LoadTemplate("scenes/references");
    ASSERT_NE(t, nullptr);
    // The same pointer comes back, so callers share one template and must copy it with Instantiate
    // to get an object of their own.
    EXPECT_EQ(engine.LoadTemplate("scenes/references"), t);
    EXPECT_EQ(engine.Find("Canvas"), nullptr); // a template is not in the scene
    SceneObject& copy = engine.Instantiate(*t);
    // The copy takes the name of the template's root object, Canvas, and not the path the template
    // was asked for by.
    EXPECT_EQ(copy.Name(), "Canvas(Clone)");
    // References between the template's objects point into the copy.
    auto* r = copy.FindChild("Menu/Play")->GetComponent<Recorder>();
    EXPECT_EQ(r->target.Get(), copy.FindChild("Menu"));
    EXPECT_EQ(engine.LoadTemplate("nothing/here"), nullptr);
    EXPECT_TRUE(log.Contains("template 'nothing/here' not loaded"));
}

TEST(SceneFile, ListsOfFlagsAndReferencesToTemplates)
{
    Engine engine;
    Resources::SetRoot(QUILL_TEST_DATA);
    // The "template:" prefix makes a reference lead to a template file instead of an object in
    // this scene, and null gives an empty handle.
    const char* text
        = R"({"objects": [ {"name": "S", "components": [ {"type": "Sequencer", "flags": [true, false, true],
        "targetL": ["template:scenes/references", null]} ]} ]})";
    std::vector<std::unique_ptr<SceneObject>> roots;
    LoadResult r = SceneFile::LoadText(engine, text, "t.json", roots);
    ASSERT_TRUE(r.ok) << r.error;
    auto* seq = roots[0]->GetComponent<Sequencer>();
    EXPECT_EQ(seq->flags, (std::vector<bool> { true, false, true }));
    // Asked for after the scene was loaded, yet it must be the object the reference already holds:
    // both ways go through the same stored template.
    const SceneObject* tmpl = engine.LoadTemplate("scenes/references");
    ASSERT_EQ(seq->targetL.size(), 2u);
    EXPECT_EQ(seq->targetL[0].Get(), tmpl);
    EXPECT_TRUE(tmpl->IsTemplate());

    // The number 1 is not accepted as true, and the error names the list index. A template that
    // cannot be loaded fails the scene that refers to it.
    const std::pair<const char*, const char*> bad[] = {
        { R"({"objects": [ {"name": "S", "components": [ {"type": "Sequencer", "flags": [true, 1]} ]} ]})",
            "Sequencer.flags[1]: expected true or false" },
        { R"({"objects": [ {"name": "S", "components": [ {"type": "Sequencer", "targetL": ["template:nope"]} ]} ]})",
            "no object at \"template:nope\"" },
    };
    for (auto [badText, expected] : bad) {
        LogCapture log;
        std::vector<std::unique_ptr<SceneObject>> none;
        LoadResult failed = SceneFile::LoadText(engine, badText, "bad.json", none);
        EXPECT_FALSE(failed.ok);
        EXPECT_NE(failed.error.find(expected), std::string::npos) << failed.error;
    }
}

} // namespace
