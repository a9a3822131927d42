#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "report/SensorJudgement.h"
#include "report/SensorStates.h"
#include "scan/FamilyLayout.h"

namespace quarnel {
namespace {

// An event-log game: its counts by counter (weapon, front, left and right
// front shoulder, left and right back shoulder, back) and its start.
struct Game {
    std::array<std::int32_t, zoneCount> counts;
    std::optional<DateTime> start = DateTime{2026, 10, 1, 20, 0, 0};
};

// `count` copies of `game`, each `dayStep` days after the one before when
// it has a start.
std::vector<Game> repeated(int count, Game game, int dayStep = 0)
{
    std::vector<Game> games;
    for (int i = 0; i < count; ++i) {
        games.push_back(game);
        if (game.start && dayStep > 0) {
            const auto day = calendarDay(*game.start) + std::chrono::days(dayStep);
            const std::chrono::year_month_day date(day);
            game.start->year = static_cast<int>(date.year());
            game.start->month = static_cast<int>(static_cast<unsigned>(date.month()));
            game.start->day = static_cast<int>(static_cast<unsigned>(date.day()));
        }
    }
    return games;
}

std::vector<Game> operator+(std::vector<Game> a, const std::vector<Game>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Packs walked through the findings as a run walks them, and judged.
struct Arena {
    Findings findings;
    HitTally tally;
    int nextGame = 1;

    Arena(std::int32_t deadAfter = defaultDeadAfter, std::int32_t weakBelow = defaultWeakBelow)
    {
        findings.run.deadAfter = deadAfter;
        findings.run.weakBelow = weakBelow;
    }

    void pack(const std::vector<Game>& games)
    {
        const int id = static_cast<int>(findings.packs().size());
        findings.packWalkStarted(id, "Pack " + std::to_string(id), eventLogLayout.testedZones,
                                 eventLogLayout.counterColumns);
        for (const Game& game : games) {
            std::int32_t total = 0;
            for (int zone = 0; zone < zoneCount; ++zone) {
                tally.add(id, zone, game.counts[zone]);
                total += game.counts[zone];
            }
            findings.gameWalked({nextGame++, game.start.value_or(DateTime::dayZero()),
                                 !game.start.has_value(), game.counts, total, total > 3});
        }
        findings.packWalkEnded(tally);
    }
    // `count` packs of the same games.
    void packs(int count, const std::vector<Game>& games)
    {
        for (int i = 0; i < count; ++i)
            pack(games);
    }
    const Findings& judged()
    {
        findings.scansEnded(tally);
        return findings;
    }
};

constexpr int weapon = 0;
constexpr int front = 1;
constexpr int back = 4;  // the sensor's index on its pack

const SensorFindings& sensorOf(const Findings& findings, int pack, int index)
{
    return findings.packs().at(static_cast<std::size_t>(pack)).sensors.at(static_cast<std::size_t>(index));
}

SensorState stateOf(const Findings& findings, int pack, int index)
{
    return sensorState(findings.packs().at(static_cast<std::size_t>(pack)),
                       sensorOf(findings, pack, index));
}

// Every tested zone hit once a game: each takes a fifth of the pack's hits.
const Game allHit{{1, 1, 1, 1, 0, 0, 1}};

// Ten packs whose every tested zone takes a fifth of the hits; the last one's
// front goes silent for `silentGames` games of 4 hits on the other zones
// after 20 good games. 50 sensors compared: the bound is 0.001 / 50 and a
// silent game has a chance of 0.8^4 for a working front.
TEST(SensorJudgement, DeadWhenTheSilenceIsBeyondChanceOverAllSensors)
{
    const Game frontSilent{{1, 0, 1, 1, 0, 0, 1}};
    struct Case {
        const char* name;
        int silentGames;
        std::int32_t deadAfter;
        SensorState state;
    };
    // 0.8^44 = 5.4e-5 (above 2e-5), 0.8^48 = 2.2e-5, 0.8^52 = 9.1e-6; 0.8^28
    // = 1.9e-3 (above 0.001), 0.8^32 = 7.9e-4.
    const Case cases[] = {
        {"silence as long as chance allows over one sensor", 7, 5, SensorState::fine},
        {"unusual for one sensor: silent", 8, 5, SensorState::silent},
        {"just above the bound: silent", 12, 5, SensorState::silent},
        {"just below the bound: dead", 13, 5, SensorState::dead},
        {"below the bound, yet fewer games than dead-after", 13, 14, SensorState::silent},
        {"exactly dead-after games", 13, 13, SensorState::dead},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Arena arena(c.deadAfter);
        arena.packs(9, repeated(40, allHit));
        arena.pack(repeated(20, allHit) + repeated(c.silentGames, frontSilent));
        const Findings& findings = arena.judged();
        const SensorFindings& sensor = sensorOf(findings, 9, front);
        EXPECT_EQ(sensor.silentGames, c.silentGames);
        EXPECT_EQ(sensor.silentHits, 4 * c.silentGames);
        ASSERT_TRUE(sensor.silenceChance);
        const double chance = std::pow(0.8, 4 * c.silentGames);
        EXPECT_NEAR(*sensor.silenceChance, chance, chance * 1e-12);
        EXPECT_EQ(stateOf(findings, 9, front), c.state);
        EXPECT_EQ(sensor.dead, c.state == SensorState::dead);
    }
}

// A zone that takes little of the hits may go many games without one: it
// is judged by the pack's hits in its silence, not by its games.
TEST(SensorJudgement, RarelyHitZoneIsNotDeadAfterAFewGames)
{
    // The weapon takes 1 of 50 hits a game.
    const Game weaponHit{{1, 10, 10, 10, 0, 0, 19}};
    const Game weaponMissed{{0, 10, 10, 10, 0, 0, 20}};
    Arena arena;
    arena.packs(9, repeated(30, weaponHit));
    // Six games in a row without the weapon: 300 hits at 2 %, a chance of
    // 0.0023, not even unusual for the one sensor.
    arena.pack(repeated(10, weaponHit) + repeated(6, weaponMissed));
    const Findings& findings = arena.judged();
    EXPECT_EQ(sensorOf(findings, 9, weapon).silentGames, 6);
    EXPECT_EQ(stateOf(findings, 9, weapon), SensorState::fine);
}

// A pack of an older model whose zone takes less of the hits is judged by
// its own share before the silence; a zone no pack registers is never dead.
TEST(SensorJudgement, SilenceIsJudgedAtTheLowerOfThePeersAndItsOwnShare)
{
    // No right front shoulder anywhere; the front takes 20 %, or 5 % on the
    // older model.
    const Game model1{{1, 4, 4, 0, 0, 0, 11}};
    const Game model2{{1, 1, 4, 0, 0, 0, 14}};
    const Game model2Silent{{1, 0, 4, 0, 0, 0, 15}};
    Arena arena;
    arena.packs(6, repeated(40, model1));
    arena.packs(3, repeated(45, model2));
    // At 20 % a silence of 100 hits would be 2e-10; at 5 %, 0.006.
    arena.pack(repeated(40, model2) + repeated(5, model2Silent));
    const Findings& findings = arena.judged();
    const SensorFindings& sensor = sensorOf(findings, 9, front);
    EXPECT_DOUBLE_EQ(*sensor.peerShare, 0.2);
    EXPECT_EQ(sensor.hitsBefore, 40);
    EXPECT_EQ(sensor.totalBefore, 800);
    EXPECT_NEAR(*sensor.silenceChance, std::pow(0.95, 100), 1e-15);
    EXPECT_EQ(stateOf(findings, 9, front), SensorState::fine);
    const int rightShoulder = 3;
    for (int pack = 0; pack < 10; ++pack) {
        const SensorFindings& never = sensorOf(findings, pack, rightShoulder);
        EXPECT_EQ(never.peerShare, 0.0);
        EXPECT_EQ(never.silenceChance, 1.0);
        EXPECT_EQ(stateOf(findings, pack, rightShoulder), SensorState::fine);
    }
}

TEST(SensorJudgement, NeverHitSensorIsDeadSilentOrFineNeverWeak)
{
    const Game noFront{{1, 0, 1, 1, 0, 0, 1}};
    struct Case {
        const char* name;
        int games;
        SensorState state;
    };
    // 4 hits a game at 20 %: 13 games are beyond the bound (see above), 2
    // are nothing unusual.
    const Case cases[] = {{"a new pack with two games", 2, SensorState::fine},
                          {"eight games", 8, SensorState::silent},
                          {"thirteen games", 13, SensorState::dead}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Arena arena;
        arena.packs(9, repeated(40, allHit));
        arena.pack(repeated(c.games, noFront));
        const Findings& findings = arena.judged();
        const SensorFindings& sensor = sensorOf(findings, 9, front);
        EXPECT_FALSE(sensor.lastHit);
        EXPECT_EQ(sensor.silentGames, c.games);
        EXPECT_FALSE(sensor.weak());
        EXPECT_EQ(stateOf(findings, 9, front), c.state);
    }
}

// Weak against its peers: far below the zone's median share, beyond chance,
// and below the zone's lower fence, so that a second model with a lower
// share is not a fault.
TEST(SensorJudgement, WeakAgainstPeersNeedsTheFence)
{
    const Game model1{{2, 18, 20, 20, 0, 0, 40}};  // front 18 %
    const Game model2{{2, 7, 20, 20, 0, 0, 51}};   // front 7 %
    struct Case {
        const char* name;
        int firstModel;
        int secondModel;
        bool weak;  // the last pack's front
    };
    const Case cases[] = {
        {"one pack far below the rest", 11, 1, true},
        {"two far below twelve", 12, 2, true},
        {"a quarter of the packs, a second model", 9, 3, false},
        {"half and half", 6, 6, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Arena arena;
        arena.packs(c.firstModel, repeated(50, model1));
        arena.packs(c.secondModel, repeated(50, model2));
        const Findings& findings = arena.judged();
        const int last = c.firstModel + c.secondModel - 1;
        const SensorFindings& sensor = sensorOf(findings, last, front);
        EXPECT_EQ(sensor.weakAgainstPeers, c.weak);
        EXPECT_EQ(stateOf(findings, last, front), c.weak ? SensorState::weak : SensorState::fine);
        EXPECT_FALSE(sensor.faded);
    }
}

TEST(SensorJudgement, WeakBelowLineAndTheBinomialBound)
{
    // Eight packs at 30 % on the front; the last one at `front` of 100 a game.
    struct Case {
        const char* name;
        std::int32_t front;
        int games;
        std::int32_t weakBelow;
        bool weak;
    };
    const Case cases[] = {
        {"exactly at half the peers' share: not below it", 15, 100, 50, false},
        {"one hit below it over many games", 14, 100, 50, true},
        {"20 % against 30 %: below 67 %", 20, 100, 67, true},
        {"20 % against 30 %: not below 66 %", 20, 100, 66, false},
        {"the same share in one game: too few hits to tell", 14, 1, 50, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Arena arena(defaultDeadAfter, c.weakBelow);
        arena.packs(8, repeated(100, Game{{10, 30, 10, 10, 0, 0, 40}}));
        arena.pack(repeated(c.games, Game{{10, c.front, 10, 10, 0, 0, 70 - c.front}}));
        const Findings& findings = arena.judged();
        EXPECT_EQ(sensorOf(findings, 8, front).weakAgainstPeers, c.weak);
    }
}

// Faded: the share by day, split where it dropped the most.
TEST(SensorJudgement, FadedSensorSaysSinceWhen)
{
    const Game good{{4, 24, 10, 10, 0, 0, 52}, DateTime{2026, 9, 1, 18, 0, 0}};
    const Game faded{{4, 3, 10, 10, 0, 0, 73}, DateTime{2026, 10, 1, 18, 0, 0}};
    const Game stopped{{4, 0, 10, 10, 0, 0, 76}, DateTime{2026, 10, 1, 18, 0, 0}};
    const Game noStart{{4, 3, 10, 10, 0, 0, 73}, std::nullopt};
    struct Case {
        const char* name;
        std::vector<Game> games;
        std::optional<std::chrono::sys_days> since;
    };
    using namespace std::chrono;
    const Case cases[] = {
        {"24 % for 30 days, then 3 % for 8", repeated(30, good, 1) + repeated(8, faded, 1),
         sys_days(year{2026} / October / 1)},
        {"a drop within one day is no split",
         repeated(30, good) + repeated(8, Game{faded.counts, good.start}), std::nullopt},
        {"games without a start time are in no day", repeated(30, good, 1) + repeated(8, noStart),
         std::nullopt},
        {"stopped altogether: for the silence rule", repeated(30, good, 1) + repeated(8, stopped, 1),
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Arena arena;
        arena.packs(9, repeated(40, Game{{4, 24, 10, 10, 0, 0, 52}}));
        arena.pack(c.games);
        const Findings& findings = arena.judged();
        const SensorFindings& sensor = sensorOf(findings, 9, front);
        ASSERT_EQ(sensor.faded.has_value(), c.since.has_value());
        if (!c.since)
            continue;
        EXPECT_EQ(sensor.faded->since, *c.since);
        EXPECT_DOUBLE_EQ(sensor.faded->shareBefore, 0.24);
        EXPECT_DOUBLE_EQ(sensor.faded->shareSince, 0.03);
        EXPECT_EQ(sensor.faded->hitsSince, 24);
        EXPECT_EQ(sensor.faded->totalSince, 800);
        // Over the whole history it is still above half the peers' share.
        EXPECT_FALSE(sensor.weakAgainstPeers);
        EXPECT_EQ(stateOf(findings, 9, front), SensorState::weak);
    }
}

TEST(SensorJudgement, FadeExactlyOnTheWeakBelowLineIsNoFade)
{
    const Game before{{4, 20, 10, 10, 0, 0, 56}, DateTime{2026, 9, 1, 18, 0, 0}};
    for (const auto& [since, faded] : {std::pair{10, false}, {9, true}}) {
        Arena arena;
        arena.packs(9, repeated(60, before));
        arena.pack(repeated(40, before, 1) +
                   repeated(40, Game{{4, since, 10, 10, 0, 0, 76 - since},
                                     DateTime{2026, 11, 1, 18, 0, 0}}, 1));
        EXPECT_EQ(sensorOf(arena.judged(), 9, front).faded.has_value(), faded) << since;
    }
}

TEST(SensorJudgement, NothingComparedNothingJudged)
{
    Arena arena;
    arena.pack(repeated(20, Game{{0, 0, 0, 0, 0, 0, 0}}));
    arena.pack(repeated(20, Game{{-1, 0, 0, 0, 0, 0, 3}}));
    const Findings& findings = arena.judged();
    for (int pack = 0; pack < 2; ++pack) {
        for (int index = 0; index < 5; ++index) {
            const SensorFindings& sensor = sensorOf(findings, pack, index);
            EXPECT_FALSE(sensor.share);
            EXPECT_FALSE(sensor.silenceChance);
            EXPECT_FALSE(sensor.dead || sensor.weak() || sensor.silent);
        }
    }
    EXPECT_EQ(stateOf(findings, 0, front), SensorState::noGames);
    EXPECT_EQ(stateOf(findings, 1, front), SensorState::fine);
}

TEST(SensorJudgement, QuartilesOfOddAndEvenCounts)
{
    struct Case {
        std::vector<double> values;
        std::optional<double> fence;
    };
    const Case cases[] = {
        {{0.2}, std::nullopt},
        {{0.1, 0.3}, 0.1 - 1.5 * (0.3 - 0.1)},
        // Lower half 1, 2; upper 3, 4.
        {{4, 1, 3, 2}, 1.5 - 1.5 * 2},
        // The middle value 3 in neither half.
        {{5, 1, 3, 2, 4}, 1.5 - 1.5 * 3},
        {{1, 2, 3, 4, 5, 6}, 2 - 1.5 * 3},
        {{0.18, 0.18, 0.18, 0.18, 0.18, 0.18, 0.18, 0.07}, 0.18},
    };
    for (Case c : cases) {
        EXPECT_EQ(lowerFence(c.values), c.fence) << c.values.size();
    }
    std::vector<double> even{0.4, 0.1, 0.2, 0.3};
    EXPECT_DOUBLE_EQ(median(even), 0.25);
}

// The tail as a sum of its terms, in logarithms so that it holds for
// millions of trials.
double summedTail(std::int64_t hits, std::int64_t total, double p)
{
    const auto logTerm = [&](std::int64_t k) {
        const double n = static_cast<double>(total);
        const double x = static_cast<double>(k);
        return std::lgamma(n + 1) - std::lgamma(x + 1) - std::lgamma(n - x + 1) +
               x * std::log(p) + (n - x) * std::log1p(-p);
    };
    const double top = logTerm(hits);
    double sum = 0;
    for (std::int64_t k = hits; k >= 0; --k) {
        const double term = std::exp(logTerm(k) - top);
        sum += term;
        if (term < 1e-18 * sum)
            break;
    }
    return std::exp(top) * sum;
}

TEST(SensorJudgement, BinomialTailHoldsFromTensToMillions)
{
    struct Case {
        std::int64_t hits;
        std::int64_t total;
        double p;
        double tolerance;  // relative
    };
    const Case cases[] = {
        {2, 20, 0.3, 1e-12},
        {0, 10, 0.3, 1e-12},
        {1000000, 2000000, 0.5, 1e-7},
        {700000, 5000000, 0.15, 1e-6},
        {740000, 5000000, 0.15, 1e-6},
    };
    for (const Case& c : cases) {
        const double expected = summedTail(c.hits, c.total, c.p);
        EXPECT_NEAR(binomialLowerTail(c.hits, c.total, c.p), expected, expected * c.tolerance)
            << c.hits << " of " << c.total << " at " << c.p;
    }
    // The edges: every trial a hit, or all of them counted.
    EXPECT_EQ(binomialLowerTail(99, 100, 1.0), 0.0);
    EXPECT_EQ(binomialLowerTail(100, 100, 1.0), 1.0);
    EXPECT_EQ(binomialLowerTail(5, 5, 0.5), 1.0);
    EXPECT_EQ(binomialLowerTail(0, 0, 0.5), 1.0);
}

}  // namespace
}  // namespace quarnel
