// Reactive values, event streams and subscription bags.
#include "platform/reactive/EventStream.h"
#include "platform/reactive/ReactiveValue.h"
#include "platform/reactive/Subscription.h"

#include <gtest/gtest.h>

using namespace quill;

TEST(ReactiveValue, NewSubscriberGetsTheCurrentValueAndSameValueNotifiesNobody)
{
    IntReactive v(3);
    std::vector<int> seen;
    SubscriptionBag bag;
    v.Subscribe([&](const int& x) { seen.push_back(x); }).AddTo(bag);
    v.Set(3);
    v.Set(4);
    v.Set(4);
    v.SetForced(4);
    // The first 3 comes from subscribing, the first 4 from the real change and the second 4 from
    // SetForced, which skips the comparison. Set(3) and the repeated Set(4) add nothing.
    EXPECT_EQ(seen, (std::vector<int> { 3, 4, 4 }));
    bag.Clear();
    v.Set(5);
    EXPECT_EQ(seen.size(), 3u);
}

TEST(ReactiveValue, WorksForEveryVariant)
{
    Vec3Reactive p;
    BoolReactive b;
    FloatReactive f(0.5f);
    int notified = 0;
    SubscriptionBag bag;
    p.SubscribeChanges([&](const Vec3&) { ++notified; }).AddTo(bag);
    b.SubscribeChanges([&](const bool&) { ++notified; }).AddTo(bag);
    f.SubscribeChanges([&](const float&) { ++notified; }).AddTo(bag);
    p.Set({ 0, 0, 0 });
    p.Set({ 1, 0, 0 });
    b.Set(false);
    b.Set(true);
    f.Set(0.5f);
    f.Set(0.25f);
    // SubscribeChanges does not deliver the current value. The first Set on each object repeats
    // what it already holds, so only the three real changes count.
    EXPECT_EQ(notified, 3);
}

TEST(EventStream, DeliversInSubscriptionOrderAndChangesDuringANotificationTakeEffectAfter)
{
    EventStream<int> s;
    std::vector<std::string> log;
    SubscriptionBag bag;
    // Declared before the first callback, which captures it by reference, and filled in only after
    // that callback is subscribed.
    Subscription second;
    s.Subscribe([&](const int& v) {
         log.push_back("first " + std::to_string(v));
         second.Cancel(); // cancels a later subscriber for the rest of this notification too
         s.Subscribe([&](const int& w) { log.push_back("late " + std::to_string(w)); }).AddTo(bag);
     }).AddTo(bag);
    second = s.Subscribe([&](const int& v) { log.push_back("second " + std::to_string(v)); });
    s.OnNext(1);
    // Cancelling works at once, so "second" is skipped, while the subscriber added during the
    // notification has to wait for the next event.
    EXPECT_EQ(log, (std::vector<std::string> { "first 1" }));
    log.clear();
    // Ends both "first" and the "late" subscriber it added, as they share the bag. "second" is
    // already cancelled, so the event 2 reaches nobody.
    bag.Clear();
    s.OnNext(2);
    EXPECT_TRUE(log.empty());
}

TEST(EventStream, FirstResultOnlySubscriptionTakesOneEvent)
{
    EventStream<int> s;
    std::vector<int> seen;
    Subscription sub = s.SubscribeFirst([&](const int& v) {
        seen.push_back(v);
        // The subscription has to end before its callback runs. Otherwise this nested 101 would
        // come back to the same callback, which would send 201, and so on without end.
        s.OnNext(v + 100); // re-entrant: must not be delivered to this subscriber again
    });
    s.OnNext(1);
    s.OnNext(2);
    EXPECT_EQ(seen, (std::vector<int> { 1 }));
    EXPECT_FALSE(sub.IsActive());
    EXPECT_EQ(s.SubscriberCount(), 0);
}

TEST(EventStream, UnsubscribeAllEndsEverySubscriptionAlsoFromInsideANotification)
{
    EventStream<int> s;
    std::vector<std::string> seen;
    Subscription a = s.Subscribe([&](const int& v) {
        seen.push_back("a" + std::to_string(v));
        if (v == 1) s.UnsubscribeAll();
    });
    Subscription b = s.Subscribe([&](const int& v) { seen.push_back("b" + std::to_string(v)); });
    s.OnNext(1); // b is already ended when its turn comes
    s.OnNext(2);
    EXPECT_EQ(seen, (std::vector<std::string> { "a1" }));
    EXPECT_FALSE(a.IsActive());
    EXPECT_FALSE(b.IsActive());
    Subscription c = s.Subscribe([&](const int& v) { seen.push_back("c" + std::to_string(v)); });
    s.OnNext(3); // the stream stays usable
    EXPECT_EQ(seen.back(), "c3");
}

TEST(SubscriptionBag, ClearFromInsideItsOwnCallbackAndDisposeCancelsLaterAdds)
{
    EventStream<Unit> s;
    SubscriptionBag bag;
    int calls = 0;
    s.Subscribe([&](const Unit&) {
         ++calls;
         // Cancels the subscription whose callback is running, so the code that calls it must cope
         // with losing it midway.
         bag.Clear();
     }).AddTo(bag);
    s.Subscribe([&](const Unit&) { ++calls; }).AddTo(bag);
    s.OnNext();
    EXPECT_EQ(calls, 1); // the second was cancelled before its turn
    s.OnNext();
    EXPECT_EQ(calls, 1);

    s.Subscribe([&](const Unit&) { ++calls; }).AddTo(bag); // still usable after Clear
    s.OnNext();
    EXPECT_EQ(calls, 2);

    // Unlike Clear, this is final: a subscription added afterwards is cancelled at once and not
    // kept, so the count stays at 0.
    bag.Dispose();
    s.Subscribe([&](const Unit&) { ++calls; }).AddTo(bag);
    s.OnNext();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(bag.Count(), 0);
}

TEST(Subscription, DroppingATokenCancelsButReleaseKeepsIt)
{
    EventStream<int> s;
    int calls = 0;
    {
        Subscription dropped = s.Subscribe([&](const int&) { ++calls; });
    }
    // The temporary token dies at the end of this statement. Release detaches it first, so the
    // subscription stays, and the single call counted below comes from it.
    s.Subscribe([&](const int&) { ++calls; }).Release();
    s.OnNext(1);
    EXPECT_EQ(calls, 1);
}

TEST(Subscription, OutlivingItsStreamIsSafe)
{
    Subscription sub;
    {
        EventStream<int> s;
        // Moves the token out of the block, so the stream is destroyed first. The token must then
        // read as inactive, and cancelling it must not reach for the stream.
        sub = s.Subscribe([](const int&) {});
    }
    EXPECT_FALSE(sub.IsActive());
    sub.Cancel();
}
