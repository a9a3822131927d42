#include "Findings.h"

#include "WeakSensors.h"

namespace quarnel {

namespace {

void takeHits(PackFindings& pack, const HitTally& tally)
{
    pack.hits = tally.row(pack.pack);
    pack.total = 0;
    for (const std::int32_t count : pack.hits)
        pack.total += count;
}

}  // namespace

// A member added to PackFindings itself would be left out of the copy below.
static_assert(sizeof(PackFindings) == sizeof(PackSensors) + sizeof(std::vector<NoHitGame>));

Findings Findings::withoutNoHitGames() const
{
    Findings copy;
    copy.run = run;
    copy.packs_.reserve(packs_.size());
    for (const PackFindings& pack : packs_)
        static_cast<PackSensors&>(copy.packs_.emplace_back()) = pack;
    return copy;
}

void Findings::packWalkStarted(int packId, std::string_view label,
                               std::span<const TestedZone> testedZones)
{
    endPack(nullptr);
    started_ = StartedPack{packId, std::string(label), testedZones};
}

void Findings::gameWalked(const WalkedGame& game)
{
    // A pack whose first game failed is not listed: it has no findings.
    if (started_) {
        PackFindings& pack = packs_.emplace_back();
        pack.pack = started_->id;
        pack.label = std::move(started_->label);
        for (const TestedZone& zone : started_->testedZones) {
            SensorFindings& sensor = pack.sensors.emplace_back();
            sensor.zone = zone.name;
            sensor.tallyColumn = zone.tallyColumn;
            sensor.counter = zone.counter;
        }
        started_.reset();
        walking_ = true;
    }
    PackFindings& pack = packs_.back();
    ++pack.games;
    if (game.aboveThreshold)
        ++pack.gamesAboveThreshold;
    GameMark mark{game.gameId, std::nullopt};
    if (!game.startIsNull)
        mark.start = game.start;

    std::uint32_t noHitZones = 0;
    for (std::size_t i = 0; i < pack.sensors.size(); ++i) {
        SensorFindings& sensor = pack.sensors[i];
        const std::int32_t count = game.counts[sensor.counter];
        if (count > 0) {
            sensor.lastHit = mark;
            sensor.silentGames = 0;
            sensor.silentSince.reset();
        } else if (game.aboveThreshold) {
            if (sensor.silentGames++ == 0)
                sensor.silentSince = mark;
            if (count == 0) {
                ++sensor.gamesWithoutHit;
                noHitZones |= 1u << i;
            }
        }
    }
    if (noHitZones != 0 && noHitGames_ != NoHitGames::dropped)
        pack.noHitGames.push_back({mark, game.total, noHitZones});
}

void Findings::packWalkEnded(const HitTally& tally)
{
    endPack(&tally);
}

void Findings::endPack(const HitTally* tally)
{
    started_.reset();
    if (!walking_)
        return;
    walking_ = false;
    PackFindings& pack = packs_.back();
    if (tally)
        takeHits(pack, *tally);
    if (packEnded_)
        packEnded_(pack);
    if (noHitGames_ == NoHitGames::untilPackEnded)
        std::vector<NoHitGame>().swap(pack.noHitGames);
}

void Findings::scansEnded(const HitTally& tally)
{
    endPack(&tally);
    for (PackFindings& pack : packs_)
        takeHits(pack, tally);
    judgeShares(packs_, run);
    scansEnded_ = true;
}

}  // namespace quarnel
