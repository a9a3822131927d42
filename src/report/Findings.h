// The findings of one run: per pack, what the walk saw of each tested
// sensor, filled game by game as a GameObserver, so the text report, JSON,
// CSV, the digest and a window's view all read one model. Memory is a few
// counters per pack and zone, plus the games that have no-hit lines where
// they are kept (only JSON reads them).
//
// A sensor is silent in a game above the threshold that comes after its
// last hit (a hit in any game, above the threshold or not, proves it
// worked); it is dead once it has been silent in at least `deadAfter`
// games in a row, up to the last game walked.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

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

struct SensorFindings {
    std::string_view zone;  // as in the no-hit lines
    int tallyColumn = 0;    // the summary's column of this zone
    int counter = 0;        // the scan's counter of this zone
    std::int32_t gamesWithoutHit = 0;
    std::optional<GameMark> lastHit;
    std::int32_t silentGames = 0;
    // The first game of the silent run; empty when silentGames is 0.
    std::optional<GameMark> silentSince;
    // Set when the scans end: the zone's part of the pack's hits, the
    // median of that part over the compared packs, and whether it is so
    // far below that median that it is not chance (never when dead).
    std::optional<double> share;
    std::optional<double> peerShare;
    bool weak = false;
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
    std::array<std::int32_t, zoneCount> hits{};  // set when the scans end
    std::int64_t total = 0;
    std::vector<SensorFindings> sensors;
};

struct PackFindings : PackSensors {
    // Where they are kept (NoHitGames). The one member a copy for a view
    // leaves out: any other belongs to PackSensors.
    std::vector<NoHitGame> noHitGames;
};

inline bool isDeadAfter(const SensorFindings& sensor, std::int32_t deadAfter)
{
    return sensor.silentGames >= deadAfter;
}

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
    // The scans are over: every pack's findings are final, shares and
    // weak sensors included.
    bool scansEnded() const { return scansEnded_; }
    bool isDead(const SensorFindings& sensor) const { return isDeadAfter(sensor, run.deadAfter); }

    // A copy for a view of the sensors alone: no pack's no-hit games, so its
    // cost does not grow with the games walked.
    Findings withoutNoHitGames() const;

    void packWalkStarted(int packId, std::string_view label,
                         std::span<const TestedZone> testedZones) override;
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
    };
    std::optional<StartedPack> started_;
    // packs_.back() is still being walked.
    bool walking_ = false;
    bool scansEnded_ = false;
};

}  // namespace quarnel
