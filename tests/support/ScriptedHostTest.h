// The fixture of the host tests that drive the running app with script lines: the test sets
// `options`, starts the host, adds the command sets it drives to `runner`, then runs lines.
// Only test_host includes it (it stands on the host's shell and script runner).
#pragma once

#include "host/desktop/DesktopServices.h"
#include "host/script/ScriptParser.h"
#include "host/script/ScriptRunner.h"
#include "host/shell/HostApp.h"
#include "host/shell/HostOptions.h"
#include "host/shell/HostScriptWorld.h"
#include "localization/DLanguage.h"
#include "platform/device/Device.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <utility>

namespace quilltest {

class ScriptedHostTest : public ::testing::Test {
protected:
    explicit ScriptedHostTest(std::string scriptName) // the name the run's messages give the lines
        : _scriptName(std::move(scriptName))
    {
    }

    void SetUp() override
    {
        quill::Device::Reset();
        DTools::DLanguage::Reset();
    }
    void TearDown() override
    {
        StopHost();
        quill::Device::Reset();
        DTools::DLanguage::Reset();
    }

    // Starts the app and binds a runner to it, which holds the start's log lines unless told not to.
    void StartHost(bool withStartLog = true)
    {
        ASSERT_TRUE(app.Start(options));
        world = std::make_unique<quill::HostScriptWorld>(app);
        runner = std::make_unique<quill::ScriptRunner>(
            *world, withStartLog ? app.TakeStartLog() : std::unique_ptr<quill::LogCapture> {});
    }
    void StopHost()
    {
        runner.reset();
        world.reset();
        app.Stop();
    }
    quill::ScriptOutcome Run(const std::string& text)
    {
        quill::ScriptParseResult parsed = quill::ScriptParser::Parse(text, _scriptName);
        EXPECT_TRUE(parsed.ok) << parsed.error;
        return runner->Run(parsed.script);
    }

    quill::HostOptions options;
    quill::HostApp app { quill::DesktopServices() };
    std::unique_ptr<quill::HostScriptWorld> world;
    std::unique_ptr<quill::ScriptRunner> runner;

private:
    std::string _scriptName;
};

} // namespace quilltest
