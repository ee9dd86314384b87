/*
 * Runs Timers on a TimerScheduler whose clock moves when advanceTo is called, so no test waits in
 * real time. Timer delays are in milliseconds while the scheduler counts in seconds: a delay of
 * 100 is due at 0.1. Once a timer is started, advanceTo works through the due ticks in time order
 * and sets now() to a tick's own time before its handlers run. Handlers record ticks in logs or
 * counters, and some stop, start or destroy timers, or throw, from inside the pass.
 */
#include "runtime/animation/Timer.h"
#include "runtime/animation/TimerScheduler.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace halvane::runtime;

TEST(TimerTest, RepeatCountEndsWithTimerComplete) {
    TimerScheduler scheduler;
    Timer timer(scheduler, 100, 3);
    std::vector<std::string> log;
    auto onTick = timer.addEventListener(Timer::TIMER, [&] { log.push_back("timer" + std::to_string(timer.currentCount())); });
    auto onDone = timer.addEventListener(Timer::TIMER_COMPLETE, [&] { log.push_back("complete"); });
    timer.start();
    scheduler.advanceTo(0.099);
    EXPECT_TRUE(log.empty());
    // The steps go on past the third tick to show that 0.4 and 0.5 add nothing after the
    // completion event.
    for (double t : {0.1, 0.2, 0.3, 0.4, 0.5}) scheduler.advanceTo(t);
    EXPECT_EQ(log, (std::vector<std::string>{"timer1", "timer2", "timer3", "complete"}));
    EXPECT_FALSE(timer.running());
    EXPECT_EQ(timer.currentCount(), 3);

    timer.start();  // a completed timer begins a new run
    scheduler.advanceTo(0.6);
    // Started at 0.5, so the first tick is due at 0.6, and the count begins again at 1 instead of
    // going on to 4.
    EXPECT_EQ(timer.currentCount(), 1);
}

TEST(TimerTest, BigJumpFiresEveryTickInDueOrder) {
    TimerScheduler scheduler;
    Timer slow(scheduler, 300);
    Timer fast(scheduler, 200);
    std::vector<std::string> log;
    auto a = slow.addEventListener(Timer::TIMER, [&] { log.push_back("slow@" + std::to_string(scheduler.now())); });
    auto b = fast.addEventListener(Timer::TIMER, [&] { log.push_back("fast@" + std::to_string(scheduler.now())); });
    slow.start();
    fast.start();
    scheduler.advanceTo(0.6);
    // At 0.6 both are due: the one started first goes first.
    EXPECT_EQ(log, (std::vector<std::string>{"fast@0.200000", "slow@0.300000", "fast@0.400000", "slow@0.600000",
                                             "fast@0.600000"}));
    EXPECT_DOUBLE_EQ(scheduler.now(), 0.6);

    log.clear();
    scheduler.advanceTo(60.6);  // a minute in the background
    // 60.6 / 0.2 = 303 and 60.6 / 0.3 = 202. The counts include the ticks from before the log was
    // cleared, and the jump neither merges nor loses one.
    EXPECT_EQ(fast.currentCount(), 303);
    EXPECT_EQ(slow.currentCount(), 202);
}

TEST(TimerTest, HandlersStopStartAndDestroyTimersSafely) {
    TimerScheduler scheduler;
    auto doomed = std::make_unique<Timer>(scheduler, 100);
    Timer stopper(scheduler, 100);
    Timer started(scheduler, 250, 1);
    int doomedTicks = 0, startedTicks = 0;
    auto s1 = doomed->addEventListener(Timer::TIMER, [&] {
        ++doomedTicks;
        // Frees the timer while its event is still being delivered, so neither the dispatch nor
        // the scheduler may touch it afterwards.
        doomed.reset();  // from inside its own tick
    });
    auto s2 = stopper.addEventListener(Timer::TIMER, [&] {
        if (stopper.currentCount() == 2) {
            stopper.stop();
            started.start();  // counts from this tick's time, 0.2
        }
    });
    auto s3 = started.addEventListener(Timer::TIMER, [&] {
        ++startedTicks;
        // 0.2 + 0.25. Counted from the target of the jump, 5.0, the tick would fall beyond it and
        // never fire in this test.
        EXPECT_DOUBLE_EQ(scheduler.now(), 0.45);
    });
    doomed->start();
    stopper.start();
    scheduler.advanceTo(5.0);
    EXPECT_EQ(doomedTicks, 1);
    EXPECT_EQ(stopper.currentCount(), 2);
    EXPECT_FALSE(stopper.running());
    EXPECT_EQ(startedTicks, 1);
    // doomed is destroyed, stopper has stopped itself and started has used up its single repeat.
    EXPECT_EQ(scheduler.runningCount(), 0u);
}

TEST(TimerTest, LongPressTimerOnlyFiresWhenHeld) {
    TimerScheduler scheduler;
    Timer longPress(scheduler, 2000);
    int fired = 0;
    auto s = longPress.addEventListener(Timer::TIMER, [&] {
        ++fired;
        // The default repeat count goes on ticking, so without this stop the advance to 20 would
        // bring further ticks from 14 on.
        longPress.stop();
    });
    longPress.start();
    scheduler.advanceTo(1.9);
    longPress.stop();  // released in time
    scheduler.advanceTo(10.0);
    EXPECT_EQ(fired, 0);

    longPress.start();  // pressed again at 10: a full two seconds from now
    // If the 1.9 seconds of the earlier press were kept, the timer would fire at 10.1.
    scheduler.advanceTo(11.99);
    EXPECT_EQ(fired, 0);
    scheduler.advanceTo(12.0);
    EXPECT_EQ(fired, 1);
    scheduler.advanceTo(20.0);
    EXPECT_EQ(fired, 1);
}

TEST(TimerTest, ResetClearsTheCountAndBadSettingsAreRefused) {
    TimerScheduler scheduler;
    Timer timer(scheduler, 50, 0);
    timer.start();
    // Repeat count 0 means endless: 0.2 seconds hold four ticks of 50 ms.
    scheduler.advanceTo(0.2);
    EXPECT_EQ(timer.currentCount(), 4);
    timer.reset();
    EXPECT_FALSE(timer.running());
    EXPECT_EQ(timer.currentCount(), 0);

    EXPECT_THROW(Timer(scheduler, -1), std::invalid_argument);
    // NaN needs its own case: it compares false with any number, so a check like delay < 0 would
    // let it through.
    EXPECT_THROW(Timer(scheduler, std::numeric_limits<double>::quiet_NaN()), std::invalid_argument);
    EXPECT_THROW(Timer(scheduler, 10, -2), std::invalid_argument);
}

TEST(TimerTest, TimerOutlivingItsSchedulerIsInert) {
    auto scheduler = std::make_unique<TimerScheduler>();
    Timer timer(*scheduler, 100);
    timer.start();
    // The timer still exists and is used below, so it has to learn that the scheduler it was given
    // by reference has gone.
    scheduler.reset();
    EXPECT_FALSE(timer.running());
    timer.start();
    EXPECT_FALSE(timer.running());
}

TEST(TimerTest, HandlerExceptionPropagatesAndTheRestCatchUpNextTime) {
    TimerScheduler scheduler;
    Timer failing(scheduler, 100, 1);
    Timer other(scheduler, 150);
    auto s1 = failing.addEventListener(Timer::TIMER, [] { throw std::runtime_error("handler failed"); });
    failing.start();
    other.start();
    EXPECT_THROW(scheduler.advanceTo(1.0), std::runtime_error);
    EXPECT_EQ(other.currentCount(), 0);
    // The clock stays at the tick that threw, so other, first due at 0.15, is not skipped: the
    // next call makes up its ticks from 0.15 to 0.9, six in all.
    EXPECT_DOUBLE_EQ(scheduler.now(), 0.1);
    scheduler.advanceTo(1.0);
    EXPECT_EQ(other.currentCount(), 6);
    EXPECT_FALSE(failing.running());
    EXPECT_DOUBLE_EQ(scheduler.now(), 1.0);
}
