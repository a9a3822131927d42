#include "Findings.h"

namespace quarnel {

Findings Findings::withoutNoHitGames() const
{
    Findings copy;
    copy.facts = facts;
    copy.packs_.reserve(packs_.size());
    for (const PackFindings& pack : packs_) {
        PackFindings& mine = copy.packs_.emplace_back();
        mine.pack = pack.pack;
        mine.label = pack.label;
        mine.games = pack.games;
        mine.gamesAboveThreshold = pack.gamesAboveThreshold;
        mine.hits = pack.hits;
        mine.total = pack.total;
        mine.sensors = pack.sensors;
    }
    return copy;
}

void Findings::packWalkStarted(int packId, std::string_view label,
                               std::span<const TestedZone> testedZones)
{
    PackFindings& pack = packs_.emplace_back();
    pack.pack = packId;
    pack.label = label;
    for (const TestedZone& zone : testedZones) {
        SensorFindings& sensor = pack.sensors.emplace_back();
        sensor.zone = zone.name;
        sensor.tallyColumn = zone.tallyColumn;
        sensor.counter = zone.counter;
    }
}

void Findings::gameWalked(const WalkedGame& game)
{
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
    if (noHitZones != 0)
        pack.noHitGames.push_back({mark, game.total, noHitZones});
}

void Findings::scansEnded(const HitTally& tally)
{
    for (PackFindings& pack : packs_) {
        pack.hits = tally.row(pack.pack);
        pack.total = 0;
        for (const std::int32_t count : pack.hits)
            pack.total += count;
    }
}

}  // namespace quarnel
