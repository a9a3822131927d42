// The findings of one run: per pack, what the walk saw of each tested
// sensor, filled game by game as a GameObserver, so the text report, JSON,
// CSV, the digest and a window's view all read one model. Memory is a few
// counters per pack and zone, the pack's hits per calendar day and per week
// (they grow with the calendar, not with the games), plus the games that
// have no-hit lines where they are kept (only JSON reads them).
//
// A sensor's silence is the games with hits on its pack (total above 0)
// after its last hit, or all of them when it has none; whether that silence
// makes it dead, silent or nothing, and whether it is weak, is judged from
// all the packs together (SensorJudgement.h).
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <boost/icl/interval_set.hpp>

#include "FindingsLimits.h"
#include "gamedb/Protocols.h"
#include "scan/GameObserver.h"
#include "scan/RunState.h"
#include "scan/TestedZone.h"
#include "scan/ThresholdLimits.h"

namespace quarnel {

// A game as the findings name it; `start` is empty for a NULL start time.
struct GameMark {
    std::int32_t game = 0;
    std::optional<DateTime> start;
};

// A sensor whose share of its pack's hits dropped, from some day on, far
// below what it was before.
struct Fade {
    std::chrono::sys_days since{};  // the first day of the drop
    double shareBefore = 0;
    double shareSince = 0;
    std::int64_t hitsSince = 0;
    std::int64_t totalSince = 0;
};

struct SensorFindings {
    std::string_view zone;  // as in the no-hit lines
    int tallyColumn = 0;    // the summary's column of this zone
    int counter = 0;        // the scan's counter of this zone
    std::int32_t gamesWithoutHit = 0;  // games above the threshold with 0
    std::optional<GameMark> lastHit;
    // The silence: games with hits on the pack after the last hit (or all
    // of them, never hit), the pack's hits in them, and the first of them
    // (empty when none).
    std::int32_t silentGames = 0;
    std::int64_t silentHits = 0;
    std::optional<GameMark> silentSince;
    // Its hits and the pack's in the games read before the silence, as
    // they were when it began; set while silentGames is above 0.
    std::int64_t hitsBefore = 0;
    std::int64_t totalBefore = 0;

    // Judged from all the packs: the zone's part of the pack's hits and the
    // median of that part over the compared packs (both none when nothing
    // is compared), the chance of the silence for a working sensor, and
    // the verdicts.
    std::optional<double> share;
    std::optional<double> peerShare;
    std::optional<double> silenceChance;
    bool dead = false;
    bool silent = false;  // an unusual silence, not yet dead
    bool weakAgainstPeers = false;
    std::optional<Fade> faded;

    bool weak() const { return weakAgainstPeers || faded.has_value(); }
};

// A pack's hits on one calendar day, from its games with a start time, hits
// (total above 0) and no negative count: the tested sensors' hits in the
// order of PackSensors::sensors.
struct DayHits {
    std::chrono::sys_days day{};
    std::int64_t total = 0;
    std::array<std::int64_t, maxTestedZones> hits{};
};

// A pack's hits in one ISO week, from every game with a start time.
struct WeekHits {
    std::chrono::sys_days monday{};
    std::int32_t games = 0;
    std::int64_t total = 0;
    std::array<std::int64_t, zoneCount> hits{};
};

struct NoHitGame {
    GameMark game;
    std::int32_t total = 0;
    // Bit i: the i-th tested zone has a no-hit line.
    std::uint32_t zones = 0;
};

// A pack's findings but its no-hit games: all that a view of the sensors
// reads, and all that a copy for one holds (Findings::withoutNoHitGames).
struct PackSensors {
    int pack = 0;
    std::string label;
    std::int32_t games = 0;
    std::int32_t gamesAboveThreshold = 0;
    std::int32_t gamesWithHits = 0;  // total above 0
    std::array<std::int32_t, zoneCount> hits{};
    std::int64_t total = 0;
    // In calendar order.
    std::vector<DayHits> days;
    std::vector<WeekHits> weeks;
    std::vector<SensorFindings> sensors;
};

struct PackFindings : PackSensors {
    // Where they are kept (NoHitGames). The one member a copy for a view
    // leaves out: any other belongs to PackSensors.
    std::vector<NoHitGame> noHitGames;
};

// What describes the run as a whole; the front end fills it. Not the run's
// live state (scan/RunState.h) nor its options (RunOptions): only what the
// documents say about it.
struct RunDescription {
    gamedb::Family family = gamedb::Family::eventLog;
    std::string protocol;
    std::string host;
    std::int32_t threshold = defaultThreshold;
    std::int32_t deadAfter = defaultDeadAfter;
    // Percent of the peers' share below which a sensor may be weak.
    std::int32_t weakBelow = defaultWeakBelow;
    std::optional<std::string> since;  // as the user gave it
    // The first day read, when --since or --days gave one.
    std::optional<std::chrono::sys_days> firstDay;
    // The newest game in the database, whatever the period: none when the
    // database has no game or it was not read.
    std::optional<GameMark> newestGame;
    // When the run ended, in seconds since the epoch.
    std::optional<std::int64_t> endSeconds;
    bool complete = false;
    std::optional<std::string> error;
};

// How long a pack's no-hit games are kept.
enum class NoHitGames {
    kept,            // for the run's life
    untilPackEnded,  // until the pack-ended listener has seen them
    dropped,         // never: noHitGames stays empty
};

class Findings final : public GameObserver {
public:
    explicit Findings(NoHitGames noHitGames = NoHitGames::kept) : noHitGames_(noHitGames) {}

    RunDescription run;

    // Packs with at least one game walked, in the run's loop order.
    const std::vector<PackFindings>& packs() const { return packs_; }
    // Called with each pack once its findings are final, its hits and
    // total included: when its walk ends, or for the last one when the
    // scans end. Exceptions go to the walk, which ends with them.
    void setPackEnded(std::function<void(const PackFindings&)> listener)
    {
        packEnded_ = std::move(listener);
    }
    // The scans are over: every pack's findings are final, and judged.
    bool scansEnded() const { return scansEnded_; }
    // Distinct games read, over all packs.
    std::int64_t gamesRead() const;

    // A copy for a view of the sensors alone: no pack's no-hit games, so its
    // cost does not grow with the games walked; judged on what was read so
    // far when the scans go on.
    Findings withoutNoHitGames() const;

    void packWalkStarted(int packId, std::string_view label,
                         std::span<const TestedZone> testedZones,
                         std::span<const int> counterColumns) override;
    void gameWalked(const WalkedGame& game) override;
    void packWalkEnded(const HitTally& tally) override;
    void scansEnded(const HitTally& tally) override;

private:
    // Ends the pack being walked, if any; without a tally its hits stay.
    void endPack(const HitTally* tally);

    NoHitGames noHitGames_;
    std::function<void(const PackFindings&)> packEnded_;
    std::vector<PackFindings> packs_;
    // A pack becomes one of packs_ at its first walked game.
    struct StartedPack {
        int id = 0;
        std::string label;
        std::span<const TestedZone> testedZones;
        std::span<const int> counterColumns;
    };
    std::span<const int> counterColumns_;
    std::optional<StartedPack> started_;
    // The games read, as runs of consecutive ids.
    boost::icl::interval_set<std::int32_t> gameIds_;
    // packs_.back() is still being walked.
    bool walking_ = false;
    bool scansEnded_ = false;
};

}  // namespace quarnel
