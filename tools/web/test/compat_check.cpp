// The web toolchain's stand-ins (tools/web/compat) against what the desktop's library gives: float
// text both ways, coroutines, atomic shared pointers. Built with the web toolchain, run by node.
#include <atomic>
#include <charconv>
#include <coroutine>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {
// Tallies checks in two counters and prints a line only for those that fail, without stopping at
// the first. main goes through float writing, float reading, a coroutine and an atomic shared
// pointer, then prints the totals and returns 1 if anything failed, so the exit code carries the
// result. The coroutine and pointer checks build on the state left by the step before them.
int g_failed = 0, g_passed = 0;

void Expect(bool ok, const std::string& what)
{
    ok ? ++g_passed : ++g_failed;
    if (!ok) std::printf("FAIL %s\n", what.c_str());
}

// A negative format picks the to_chars overload without a format argument, which chooses the
// notation itself.
std::string Text(float v, int format)
{
    char buf[64];
    auto r = format < 0 ? std::to_chars(buf, buf + sizeof buf, v)
                        : std::to_chars(buf, buf + sizeof buf, v, static_cast<std::chars_format>(format));
    // to_chars writes no terminating zero, so the string is cut at r.ptr. "error" equals none of
    // the expected texts, so a failed conversion fails its check.
    return r.ec == std::errc() ? std::string(buf, r.ptr) : "error";
}

// The handle is a bare pointer to the coroutine's frame: Task has no destructor, so whoever holds
// it must call destroy once, and a copy refers to the same frame.
struct Task {
    struct promise_type {
        int value = 0;
        Task get_return_object() { return { std::coroutine_handle<promise_type>::from_promise(*this) }; }
        std::suspend_never initial_suspend() { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() { }
        void unhandled_exception() { }
        std::suspend_always yield_value(int v)
        {
            value = v;
            return {};
        }
    };
    std::coroutine_handle<promise_type> handle;
};

Task Count()
{
    co_yield 1;
    co_yield 2;
}
} // namespace

int main()
{
    // What the desktop's library prints: shortest round trip (fixed on a tie), scientific, fixed.
    const struct {
        // The plain form takes the shorter notation: 1e6f is 5 characters as 1e+06 against 7 as
        // 1000000. 0.000125f takes 8 either way, so fixed wins.
        float value;
        const char *plain, *scientific, *fixed;
    } texts[] = {
        { 0.1f, "0.1", "1e-01", "0.1" },
        { 1e20f, "1e+20", "1e+20", "100000002004087734272" },
        { 123456792.f, "123456792", "1.2345679e+08", "123456792" },
        { -2.25f, "-2.25", "-2.25e+00", "-2.25" },
        { 0.f, "0", "0e+00", "0" },
        { 1e-7f, "1e-07", "1e-07", "0.0000001" },
        { 1234.5678f, "1234.5677", "1.2345677e+03", "1234.5677" },
        { 0.000125f, "0.000125", "1.25e-04", "0.000125" },
        { 1e6f, "1e+06", "1e+06", "1000000" },
        { 100.f, "100", "1e+02", "100" },
    };
    for (const auto& t : texts) {
        Expect(Text(t.value, -1) == t.plain, "plain " + std::string(t.plain) + ": " + Text(t.value, -1));
        Expect(Text(t.value, int(std::chars_format::scientific)) == t.scientific,
            "scientific " + std::string(t.scientific) + ": " + Text(t.value, int(std::chars_format::scientific)));
        Expect(Text(t.value, int(std::chars_format::fixed)) == t.fixed,
            "fixed " + std::string(t.fixed) + ": " + Text(t.value, int(std::chars_format::fixed)));
    }
    // Reading: no '+', no spaces, no hexadecimal, out of range leaves the value.
    const struct {
        const char* text;
        bool ok;
        float value;
        // Characters consumed. "0x10" reads the 0 and stops at the x, so 1; "1e" drops the
        // exponent without digits, also 1; "1e50" is consumed whole, 4, although it does not fit a
        // float.
        int used;
    } reads[] = {
        { "1.5", true, 1.5f, 3 },
        { "+1", false, -7, 0 },
        { " 1", false, -7, 0 },
        { "0x10", true, 0, 1 },
        { "1e50", false, -7, 4 },
        { "-0.25abc", true, -0.25f, 5 },
        { "1e", true, 1, 1 },
        { "abc", false, -7, 0 },
    };
    for (const auto& r : reads) {
        // A marker no successful read in the table produces, so a failed read that touches the
        // value shows up.
        float f = -7;
        auto got = std::from_chars(r.text, r.text + std::strlen(r.text), f);
        Expect((got.ec == std::errc()) == r.ok && f == r.value && got.ptr - r.text == r.used,
            std::string("read '") + r.text + "'");
    }
    // initial_suspend does not suspend, so the body has already run to co_yield 1 when Count
    // returns.
    Task t = Count();
    Expect(t.handle.promise().value == 1, "a coroutine runs to its first yield");
    t.handle.resume();
    Expect(t.handle.promise().value == 2, "and on to the next");
    // The coroutine is still suspended at its second yield, which is a valid point to destroy it.
    t.handle.destroy();

    std::atomic<std::shared_ptr<const int>> shared;
    auto a = std::make_shared<const int>(1), b = std::make_shared<const int>(2);
    shared.store(a);
    std::shared_ptr<const int> expected = b;
    // shared holds a while expected holds b, so nothing is stored and expected is overwritten with
    // a. The next check needs that to match.
    Expect(!shared.compare_exchange_strong(expected, b) && expected == a, "a failed exchange reports the value held");
    Expect(shared.compare_exchange_strong(expected, b) && *shared.load() == 2, "a matching exchange stores");
    Expect(*shared.exchange(a) == 2 && shared.load() == a, "exchange hands back the old value");

    std::printf("%d passed, %d failed\n", g_passed, g_failed);
    return g_failed ? 1 : 0;
}
