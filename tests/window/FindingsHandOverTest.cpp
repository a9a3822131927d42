// The hand-over of the findings so far from the run thread to the window:
// at most one copy every 50 ms, none lost for coming too soon after the
// last: the next offer takes it, or the run does before it waits on the
// server, and the window gets it once its 50 ms are up. The run thread
// never waits for the window: where the window's thread is busy, it does
// not look at its events until the run thread is done. Each copy names the
// step that took it.

#include <QTest>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "window/FindingsHandOver.h"

namespace quarnel::testing {

namespace {

using Clock = FindingsHandOver::Clock;
using std::chrono::milliseconds;

struct Step {
    // Pause: for `value` milliseconds; await: until the window has `value`
    // copies.
    enum Kind { offer, settle, pause, await } kind;
    int value;  // the copy's number, or what pause and await wait for
};

}  // namespace
}  // namespace quarnel::testing

Q_DECLARE_METATYPE(quarnel::testing::Step)

namespace quarnel::testing {
namespace {

struct Delivery {
    int copy;
    Clock::time_point at;
};

// The run thread's side: `steps` in a thread of their own, from the
// hand-over's restart on; the copies it took. The window's thread handles
// its events meanwhile, unless `windowBusy`.
std::vector<int> runSteps(FindingsHandOver& handOver, const std::vector<Step>& steps,
                          bool windowBusy, const std::atomic<int>& received,
                          Clock::time_point& restarted)
{
    std::vector<int> taken;
    auto run = std::async(std::launch::async, [&] {
        restarted = Clock::now();
        handOver.restart();
        for (const Step& step : steps) {
            const auto snapshot = [&taken, &step] {
                taken.push_back(step.value);
                return FindingsSnapshot{Findings(), {PackStart{step.value, 0}}};
            };
            switch (step.kind) {
            case Step::offer: handOver.offer(snapshot); break;
            case Step::settle: handOver.settle(snapshot); break;
            case Step::pause: std::this_thread::sleep_for(milliseconds(step.value)); break;
            case Step::await:
                while (received.load() < step.value)
                    std::this_thread::sleep_for(milliseconds(1));
                break;
            }
        }
    });
    const auto ready = [&run](milliseconds wait) {
        return run.wait_for(wait) == std::future_status::ready;
    };
    if (windowBusy) {
        if (!ready(std::chrono::seconds(30)))
            qFatal("the run thread waited for the window");
    } else {
        for (int i = 0; i < 30'000 && !ready(milliseconds(0)); ++i)
            QTest::qWait(1);
    }
    run.get();
    return taken;
}

}  // namespace

class FindingsHandOverTest : public QObject {
    Q_OBJECT

private slots:
    void noOfferIsLost_data()
    {
        QTest::addColumn<std::vector<Step>>("steps");
        QTest::addColumn<bool>("windowBusy");
        QTest::addColumn<std::vector<int>>("taken");
        QTest::addColumn<std::vector<int>>("delivered");
        using S = Step;
        QTest::newRow("the next offer takes one that came too soon")
            << std::vector<Step>{{S::pause, 60}, {S::offer, 1}, {S::offer, 2}, {S::pause, 60},
                                 {S::offer, 3}}
            << false << std::vector<int>{1, 3} << std::vector<int>{1, 3};
        QTest::newRow("the run takes it before it waits")
            << std::vector<Step>{{S::pause, 60}, {S::offer, 1}, {S::await, 1}, {S::offer, 2},
                                 {S::settle, 3}}
            << false << std::vector<int>{1, 3} << std::vector<int>{1, 3};
        QTest::newRow("the first offers of a run wait 50 ms")
            << std::vector<Step>{{S::offer, 1}, {S::offer, 2}, {S::settle, 3}} << false
            << std::vector<int>{3} << std::vector<int>{3};
        QTest::newRow("nothing waits, nothing to settle")
            << std::vector<Step>{{S::pause, 60}, {S::offer, 1}, {S::settle, 2}} << false
            << std::vector<int>{1} << std::vector<int>{1};
        QTest::newRow("one copy for many offers")
            << std::vector<Step>{{S::pause, 60}, {S::offer, 1}, {S::await, 1}, {S::offer, 2},
                                 {S::offer, 3}, {S::settle, 4}, {S::settle, 5}}
            << false << std::vector<int>{1, 4} << std::vector<int>{1, 4};
        // The run goes on without the window, which then gets the latest.
        QTest::newRow("a window that lags gets the latest")
            << std::vector<Step>{{S::pause, 60}, {S::offer, 1}, {S::offer, 2}, {S::settle, 3}}
            << true << std::vector<int>{1, 3} << std::vector<int>{3};
    }

    void noOfferIsLost()
    {
        QFETCH(std::vector<Step>, steps);
        QFETCH(bool, windowBusy);
        QFETCH(std::vector<int>, taken);
        QFETCH(std::vector<int>, delivered);
        std::vector<Delivery> deliveries;
        std::atomic<int> received = 0;
        FindingsHandOver handOver([&](FindingsSnapshot& snapshot) {
            deliveries.push_back({snapshot.packStarts.at(0).pack, Clock::now()});
            ++received;
        });
        Clock::time_point restarted;
        // An offer that waits costs no copy.
        QCOMPARE(runSteps(handOver, steps, windowBusy, received, restarted), taken);
        QTRY_COMPARE(deliveries.size(), delivered.size());
        QTest::qWait(120);
        std::vector<int> copies;
        Clock::time_point earliest = restarted + FindingsHandOver::interval;
        for (const Delivery& delivery : deliveries) {
            copies.push_back(delivery.copy);
            QVERIFY2(delivery.at >= earliest, "a copy came within 50 ms of the one before");
            earliest = delivery.at + FindingsHandOver::interval;
        }
        QCOMPARE(copies, delivered);
    }

    // Once the run has ended the window shows its last findings itself: a
    // copy still on its way would show an older state after them.
    void aCopyOnItsWayIsDroppedAtTheRunsEnd()
    {
        std::atomic<int> received = 0;
        FindingsHandOver handOver([&received](FindingsSnapshot&) { ++received; });
        Clock::time_point restarted;
        const std::vector<Step> steps = {{Step::pause, 60}, {Step::offer, 1}, {Step::offer, 2},
                                         {Step::settle, 3}};
        QCOMPARE(runSteps(handOver, steps, true, received, restarted), (std::vector<int>{1, 3}));
        handOver.discard();
        QTest::qWait(120);
        QCOMPARE(received.load(), 0);
    }
};

}  // namespace quarnel::testing

QTEST_GUILESS_MAIN(quarnel::testing::FindingsHandOverTest)
#include "FindingsHandOverTest.moc"
