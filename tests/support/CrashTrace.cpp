// A test program that crashes says where: the test that was running and the call stack, on
// stderr, before the signal ends it as it would have. A crash that shows only on another machine
// (the CI's) can then be read from its log. The sanitizers print their own report instead.
#include <csignal>
#include <cstring>
#include <execinfo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QUILL_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QUILL_TEST_SANITIZED 1
#endif
#endif

namespace {

void Write(const char* text) { (void)!write(STDERR_FILENO, text, std::strlen(text)); }

[[maybe_unused]] void OnCrash(int signal) // unused where a sanitizer reports crashes
{
    Write("\n*** crashed: ");
    Write(strsignal(signal));
    if (const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info()) {
        Write(" in ");
        Write(test->test_suite_name());
        Write(".");
        Write(test->name());
    }
    Write("\n");
    void* frames[64];
    backtrace_symbols_fd(frames, backtrace(frames, 64), STDERR_FILENO);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

#ifndef QUILL_TEST_SANITIZED
[[maybe_unused]] const bool installed = [] {
    void* warm[1];
    backtrace(warm, 1); // loads libgcc now, not inside the handler
    for (int signal : { SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT })
        std::signal(signal, OnCrash);
    return true;
}();
#endif

} // namespace
