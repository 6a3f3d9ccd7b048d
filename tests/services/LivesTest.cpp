// Lives over time the test controls: refills, unlimited periods, what is
// published and saved, and following the selected player.
#include "core/DataSource.h"
#include "services/LifeManager.h"
#include "services/LocalNotifications.h"
#include "services/User.h"
#include "services/UserManager.h"

#include "ServicesFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

using vorn::DataSource;
using vorn::LifeManager;
using vorn::LocalNotifications;
using vorn::User;
using vorn::UserManager;
using vorn::Value;

// Nanoseconds in a second: `now_` and the clock count nanoseconds, while saved profile times and
// the published countdowns are in whole seconds.
constexpr std::int64_t kSecond = 1000000000;
// Seconds since the epoch at the test's start.
constexpr std::int64_t kStart = 1700000000;

// The clock lambda captures this fixture, so the destructor clears it before the fixture is gone.
class Lives : public vorn::test::ServicesTest {
protected:
    Lives() {
        LifeManager::setClock([this] { return now_; });
    }
    ~Lives() override { LifeManager::setClock(nullptr); }

    // Time passes by whole seconds, with the once-a-second tick of each.
    void pass(int seconds) {
        // The two frames add up to 1.001 s, just past one second, so each loop crosses one
        // once-a-second tick while `now_` moves by exactly one second.
        for (int i = 0; i < seconds; ++i) {
            now_ += kSecond;
            frame(0.5f);
            frame(0.5f + 1e-3f);
        }
    }
    // Reads what the manager publishes under "@lm.<key>".
    static Value lm(const std::string& key) { return DataSource::get("@lm." + key)->value(); }
    User* player(const std::string& name) { return UserManager::instance()->addUser(name); }

    // Starts at `kStart` seconds, held in nanoseconds.
    std::int64_t now_ = kStart * kSecond;
};

TEST_F(Lives, ANewPlayerWaitsForAFirstLife) {
    User* p1 = player("P1");
    LifeManager* lives = LifeManager::instance();
    // A fresh profile has no lives and no saved start, so the countdown begins at the full 30 s
    // interval.
    EXPECT_EQ(lm("lives"), Value(0LL));
    EXPECT_EQ(lm("state"), Value("wait"));
    EXPECT_EQ(lm("hasLife"), Value(false));
    EXPECT_EQ(lm("lifeAddTime"), Value(30LL));
    pass(10);
    EXPECT_EQ(lm("lifeAddTime"), Value(20LL));
    pass(20);
    EXPECT_EQ(lives->lives(), 1);
    EXPECT_EQ(lm("hasLife"), Value(true));
    EXPECT_EQ(p1->getResource("lives").amount(), 1);
    // After the refill the saved start moves forward by one interval, 30 s, rather than to the
    // current time or zero.
    EXPECT_EQ(p1->getValue("lifeManagerStart"), Value(kStart + 30));
    EXPECT_EQ(DataSource::get("@resources.lives")->value(), Value(1LL));
}

TEST_F(Lives, ALongAbsenceIsMadeUpToTheMaximum) {
    User* p1 = player("P1");
    p1->getResource("lives").set(2);
    // The start lies 95 s back: three whole 30 s intervals give 2 + 3 = 5 lives, which fills the
    // player, so the saved start is cleared and nothing is scheduled.
    p1->setValue(Value(kStart - 95), "lifeManagerStart");
    LifeManager::instance();
    EXPECT_EQ(lm("lives"), Value(5LL));
    EXPECT_EQ(lm("state"), Value("full"));
    EXPECT_EQ(p1->getValue("lifeManagerStart"), Value(0LL));
    EXPECT_TRUE(LocalNotifications::instance()->scheduled().empty());
}

TEST_F(Lives, UsingAndAddingLives) {
    User* p1 = player("P1");
    p1->getResource("lives").set(5);
    LifeManager* lives = LifeManager::instance();
    pass(100);
    // At five lives an added life is dropped.
    lives->addLife();
    EXPECT_EQ(lives->lives(), 5);
    // The refill clock starts with the first life used, not at the last refill.
    lives->useLife();
    EXPECT_EQ(lives->lives(), 4);
    EXPECT_EQ(lm("state"), Value("wait"));
    EXPECT_EQ(p1->getValue("lifeManagerStart"), Value(kStart + 100));
    // Held by reference and read again below, after more lives are used.
    const auto& planned = LocalNotifications::instance()->scheduled();
    ASSERT_EQ(planned.size(), 1u);
    // One life short, so the full recharge comes one interval, 30 s, after the life was used.
    EXPECT_EQ(planned[0].first, (kStart + 130) * kSecond);
    EXPECT_EQ(planned[0].second, "Lives are fully recharged. Continue your journey!");
    pass(29);
    EXPECT_EQ(lives->lives(), 4);
    pass(1);
    EXPECT_EQ(lives->lives(), 5);

    // Now all five lives are missing: one notification is scheduled for the next life, and one for
    // the full recharge 5 × 30 = 150 s away.
    for (int i = 0; i < 5; ++i) lives->useLife();
    EXPECT_EQ(lm("hasLife"), Value(false));
    EXPECT_EQ(planned.size(), 2u);
    EXPECT_EQ(planned[0].second, "Hurry up! You have got another life");
    EXPECT_EQ(planned[1].first, now_ + 5 * 30 * kSecond);
    // Using a life at zero leaves the count at zero.
    lives->useLife();
    EXPECT_EQ(lives->lives(), 0);
}

TEST_F(Lives, UnlimitedLivesFillUpCountDownAndEnd) {
    User* p1 = player("P1");
    p1->getResource("lives").set(2);
    LifeManager* lives = LifeManager::instance();
    // Switching on fills the player to five and saves a due time two hours (7200 s) ahead.
    lives->setUnlimited(true);
    EXPECT_EQ(lives->lives(), 5);
    EXPECT_EQ(lm("state"), Value("unlimited"));
    EXPECT_EQ(p1->getValue("lifeManagerUnlimitedDue"), Value(kStart + 7200));
    pass(1);
    EXPECT_EQ(lm("unlimitedTime"), Value(7199LL));
    // While the period runs, a used life is not taken.
    lives->useLife();
    EXPECT_EQ(lives->lives(), 5);
    // Switching on again does not extend the period.
    lives->setUnlimited(true);
    EXPECT_EQ(p1->getValue("lifeManagerUnlimitedDue"), Value(kStart + 7200));
    // 1 + 7199 seconds reach the due time, which ends the period and clears the saved due time.
    pass(7199);
    EXPECT_EQ(lm("state"), Value("full"));
    EXPECT_FALSE(lives->isUnlimited());
    EXPECT_EQ(p1->getValue("lifeManagerUnlimitedDue"), Value(0LL));
}

TEST_F(Lives, AnUnlimitedPeriodOutlivesARestart) {
    User* p1 = player("P1");
    p1->getResource("lives").set(5);
    p1->setValue(Value(kStart + 600), "lifeManagerUnlimitedDue");
    LifeManager::instance();
    EXPECT_EQ(lm("state"), Value("unlimited"));
    EXPECT_EQ(lm("unlimitedTime"), Value(600LL));
}

TEST_F(Lives, AClockSetBackRestartsTheRefill) {
    User* p1 = player("P1");
    p1->getResource("lives").set(3);
    // The saved start is 1000 s later than the clock, so using a life restarts the refill at the
    // current time.
    p1->setValue(Value(kStart + 1000), "lifeManagerStart");
    LifeManager* lives = LifeManager::instance();
    lives->useLife();
    EXPECT_EQ(p1->getValue("lifeManagerStart"), Value(kStart));
}

// The clock holds nanoseconds from 1677 to 2262 in 64 bits. Near either
// end, the time of the next life, the end of an unlimited period and the
// notifications stop at the end instead of wrapping to the other.
constexpr std::int64_t kLatest = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kEarliest = std::numeric_limits<std::int64_t>::min();

TEST_F(Lives, NearTheClocksLastMomentTimesStopThere) {
    // Ten seconds before the clock's end, the next life at +30 s and the two-hour due time are
    // clamped to `kLatest`, so both countdowns show 10 s.
    now_ = kLatest - 10 * kSecond;
    User* p1 = player("P1");
    LifeManager* lives = LifeManager::instance();
    EXPECT_EQ(lm("lifeAddTime"), Value(10LL));
    const auto& planned = LocalNotifications::instance()->scheduled();
    ASSERT_EQ(planned.size(), 2u);
    EXPECT_EQ(planned[0].first, kLatest);
    EXPECT_EQ(planned[1].first, kLatest);

    lives->setUnlimited(true);
    EXPECT_EQ(lives->lives(), 5);
    EXPECT_EQ(lm("unlimitedTime"), Value(10LL));
    EXPECT_EQ(p1->getValue("lifeManagerUnlimitedDue"), Value(kLatest / kSecond));
    pass(9);
    EXPECT_EQ(lm("unlimitedTime"), Value(1LL));
    pass(1);
    EXPECT_EQ(lm("state"), Value("full"));
    EXPECT_FALSE(lives->isUnlimited());
}

TEST_F(Lives, NearTheClocksFirstMomentTimesStopAtTheOtherEnd) {
    // Saved times in this test lie far after the clock's current time. Their distance in
    // nanoseconds overflows and is clamped to `kLatest`, shown as `kLatest / kSecond` seconds.
    now_ = kEarliest + 10 * kSecond;
    User* p1 = player("P1");
    p1->getResource("lives").set(2);
    p1->setValue(Value(kStart), "lifeManagerStart");
    p1->setValue(Value(kStart + 600), "lifeManagerUnlimitedDue");
    LifeManager* lives = LifeManager::instance();
    EXPECT_EQ(lm("state"), Value("unlimited"));
    EXPECT_EQ(lm("unlimitedTime"), Value(kLatest / kSecond));
    lives->setUnlimited(false);
    // Ending the period leaves the count at two; the period's fill does not stay.
    EXPECT_EQ(lives->lives(), 2);
    EXPECT_EQ(lm("lifeAddTime"), Value(kLatest / kSecond));
    // A clock set back this far restarts the refill like any other.
    lives->useLife();
    EXPECT_EQ(lm("lifeAddTime"), Value(30LL));
    // The saved start becomes the current time, in whole seconds.
    EXPECT_EQ(p1->getValue("lifeManagerStart"), Value((kEarliest + 10 * kSecond) / kSecond));
}

// Saved times too large for nanoseconds (no run of the game writes them)
// are read as the clock's ends: a start at the last moment waits until a
// life is used, one at the first refills at once.
TEST_F(Lives, SavedTimesPastTheClocksEndsAreReadAsItsEnds) {
    User* p1 = player("P1");
    p1->getResource("lives").set(3);
    p1->setValue(Value(std::numeric_limits<long long>::max()), "lifeManagerStart");
    p1->setValue(Value(std::numeric_limits<long long>::max()), "lifeManagerUnlimitedDue");
    LifeManager* lives = LifeManager::instance();
    EXPECT_EQ(lm("state"), Value("unlimited"));
    // The due time is read as `kLatest`, so the remaining time is its seconds less the current
    // `kStart`.
    EXPECT_EQ(lm("unlimitedTime"), Value(kLatest / kSecond - kStart));
    lives->setUnlimited(false);
    EXPECT_EQ(lm("lifeAddTime"), Value(kLatest / kSecond - kStart));
    lives->useLife();
    EXPECT_EQ(lm("lifeAddTime"), Value(30LL));

    User* p2 = player("P2");
    p2->getResource("lives").set(1);
    // Read as the first moment, so enough intervals have passed to fill the player at once, which
    // clears the saved start.
    p2->setValue(Value(std::numeric_limits<long long>::min()), "lifeManagerStart");
    UserManager::instance()->selectUser(p2);
    // The frame after selecting lets the manager take up the newly selected player.
    frame();
    EXPECT_EQ(lives->lives(), 5);
    EXPECT_EQ(p2->getValue("lifeManagerStart"), Value(0LL));
}

TEST_F(Lives, TheManagerFollowsTheSelectedPlayer) {
    User* p1 = player("P1");
    p1->getResource("lives").set(1);
    User* p2 = player("P2");
    p2->getResource("lives").set(4);
    p2->setValue(Value(kStart - 10), "lifeManagerStart");
    // P2's start is 10 s back and its period has 300 s left.
    p2->setValue(Value(kStart + 300), "lifeManagerUnlimitedDue");
    UserManager::instance()->selectUser(p1);
    LifeManager* lives = LifeManager::instance();
    EXPECT_EQ(lives->lives(), 1);

    UserManager::instance()->selectUser(p2);
    frame();
    EXPECT_EQ(lm("state"), Value("unlimited"));
    // A tick never writes one player's lives into another's profile.
    pass(3);
    EXPECT_EQ(p1->getResource("lives").amount(), 1);
    // P2's period is running, so the used life is not taken and P2 keeps four.
    lives->useLife();
    EXPECT_EQ(p2->getResource("lives").amount(), 4);
    UserManager::instance()->selectUser(p1);
    // Acts on P1 at once, with no frame after the selection: P1 drops to zero and is not
    // unlimited.
    lives->useLife();
    EXPECT_EQ(p1->getResource("lives").amount(), 0);
    EXPECT_FALSE(lives->isUnlimited());
    EXPECT_EQ(p2->getResource("lives").amount(), 4);
}

TEST_F(Lives, WithNoPlayerNothingChangesAndTheLogSaysWhy) {
    // Attached before the manager exists, so every warning it logs is counted.
    vorn::test::LogCapture log;
    LifeManager* lives = LifeManager::instance();
    lives->useLife();
    lives->addLife();
    lives->setUnlimited(true);
    pass(60);
    // With no player, the manager reports five lives and never unlimited.
    EXPECT_EQ(lives->lives(), 5);
    EXPECT_FALSE(lives->isUnlimited());
    // The three calls and the 60 s of ticks log the reason four times between them.
    EXPECT_EQ(log.count("no player selected"), 4);
    // Nothing is saved when no player is selected.
    EXPECT_FALSE(std::filesystem::exists(userFile("users.xml")));
}

TEST_F(Lives, ConfiguredIntervalsAreUsedWhenSensible) {
    // A 5 s refill interval is taken; a negative unlimited duration is rejected with a single "out
    // of range" log, and the default 7200 s is used.
    configure("<key>lifeManager</key><dict><key>lifeAddInterval</key><integer>5</integer>"
              "<key>unlimitedLivesDuration</key><integer>-3</integer></dict>");
    player("P1");
    vorn::test::LogCapture log;
    LifeManager* lives = LifeManager::instance();
    pass(5);
    EXPECT_EQ(lives->lives(), 1);
    lives->setUnlimited(true);
    // The due time is 7200 s after the current time, which the five seconds of `pass` have moved
    // to `kStart + 5`.
    EXPECT_EQ(UserManager::instance()->currentUser()->getValue("lifeManagerUnlimitedDue"), Value(kStart + 5 + 7200));
    EXPECT_EQ(log.count("out of range"), 1);
}

} // namespace
