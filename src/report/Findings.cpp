/*
 * Builds a run's findings from the walk's callbacks. packWalkStarted only sets a pack aside; its
 * first gameWalked makes it an entry of packs_, and endPack closes it when its walk ends, when the
 * next pack starts or when the scans end. Sums grow game by game, for a view during the run, and
 * are replaced by the tally's row once there is one. Judging comes last, because it compares the
 * packs with each other.
 */
#include "Findings.h"

#include <algorithm>

#include "SensorJudgement.h"

namespace quarnel {

namespace {

// Replaces the sums instead of adding to them, so a pack may be taken twice: once when its walk
// ends and again in scansEnded.
void takeHits(PackFindings& pack, const HitTally& tally)
{
    pack.hits = tally.row(pack.pack);
    pack.total = 0;
    for (const std::int32_t count : pack.hits)
        pack.total += count;
}

// The entry of `day` in `entries` (in calendar order), added where it
// belongs if missing. Games mostly come in calendar order: the last entry
// is tried first.
template <typename Entry, typename DayOf>
Entry& entryOf(std::vector<Entry>& entries, std::chrono::sys_days day, DayOf dayOf)
{
    // With entries for the 3rd and the 5th, the 7th is appended here, the 5th is found as the last
    // entry below, and the 4th goes through the binary search, which inserts it before the 5th.
    if (entries.empty() || dayOf(entries.back()) < day) {
        Entry& entry = entries.emplace_back();
        dayOf(entry) = day;
        return entry;
    }
    if (dayOf(entries.back()) == day)
        return entries.back();
    const auto at = std::ranges::lower_bound(entries, day, {}, [&](Entry& entry) {
        return dayOf(entry);
    });
    if (at != entries.end() && dayOf(*at) == day)
        return *at;
    // Inserting can move the other entries, so a reference from an earlier call on the same vector
    // is no longer valid.
    Entry& entry = *entries.emplace(at);
    dayOf(entry) = day;
    return entry;
}

}  // namespace

// A member added to PackFindings itself would be left out of the copy below.
static_assert(sizeof(PackFindings) == sizeof(PackSensors) + sizeof(std::vector<NoHitGame>));

std::int64_t Findings::gamesRead() const
{
    std::int64_t games = 0;
    // The ids are stored as closed runs: games 5, 6, 7 and 9 are [5,7] and [9,9], which give 3 + 1
    // = 4. A game added twice counts once. Widening before the subtraction keeps a long run from
    // overflowing 32 bits.
    for (const auto& ids : gameIds_)
        games += static_cast<std::int64_t>(ids.upper()) - ids.lower() + 1;
    return games;
}

// Copies what a view reads, through the PackSensors part of each pack; the listener and the state
// of the walk stay behind. While the scans go on the verdicts are worked out on the copy, so the
// findings still being filled are not touched.
Findings Findings::withoutNoHitGames() const
{
    Findings copy;
    copy.run = run;
    copy.gameIds_ = gameIds_;
    copy.packs_.reserve(packs_.size());
    for (const PackFindings& pack : packs_)
        static_cast<PackSensors&>(copy.packs_.emplace_back()) = pack;
    copy.scansEnded_ = scansEnded_;
    if (!scansEnded_)
        judgeSensors(copy.packs_, copy.run);
    return copy;
}

// The two spans are kept, not copied: the zones must live until the pack's first game, the counter
// columns until its last.
void Findings::packWalkStarted(int packId, std::string_view label,
                               std::span<const TestedZone> testedZones,
                               std::span<const int> counterColumns)
{
    // Must come before started_ is set, since endPack resets it. A pack still open here got no
    // tally and keeps the sums counted so far.
    endPack(nullptr);
    started_ = StartedPack{packId, std::string(label), testedZones, counterColumns};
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
        counterColumns_ = started_->counterColumns;
        started_.reset();
        walking_ = true;
    }
    PackFindings& pack = packs_.back();
    gameIds_.add(game.gameId);
    ++pack.games;
    if (game.aboveThreshold)
        ++pack.gamesAboveThreshold;
    const bool hasHits = game.total > 0;
    if (hasHits)
        ++pack.gamesWithHits;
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
            sensor.silentHits = 0;
            sensor.silentSince.reset();
        } else if (hasHits) {
            // Games without hits on the pack neither extend nor end a silence. With counts 3, 0, 0
            // and totals 10, 0, 8 the silence starts at the third game: silentGames 1, silentHits
            // 8, hitsBefore 3, totalBefore 10.
            if (sensor.silentGames++ == 0) {
                sensor.silentSince = mark;
                // The pack's sums so far are those of the games before it.
                sensor.hitsBefore = pack.hits[sensor.tallyColumn];
                sensor.totalBefore = pack.total;
            }
            sensor.silentHits += game.total;
        }
        if (game.aboveThreshold && count == 0) {
            ++sensor.gamesWithoutHit;
            // One bit per sensor in 32 bits: the shift is defined only for i below 32.
            noHitZones |= 1u << i;
        }
    }
    if (noHitZones != 0 && noHitGames_ != NoHitGames::dropped)
        pack.noHitGames.push_back({mark, game.total, noHitZones});
    // The tally's sums too; kept as the games come for a view during the run.
    for (std::size_t counter = 0; counter < game.counts.size(); ++counter) {
        // Counters are in the scan's order, pack.hits in column order. The sums must grow after
        // the sensor loop, or hitsBefore and totalBefore would include the game that starts the
        // silence.
        std::int32_t& cell = pack.hits[counterColumns_[counter]];
        cell = checkedAdd(cell, game.counts[counter]);
    }
    pack.total += game.total;

    if (!mark.start)
        return;
    const std::chrono::sys_days day = calendarDay(*mark.start);
    WeekHits& week = entryOf(pack.weeks, mondayOf(day), [](auto& entry) -> auto& { return entry.monday; });
    ++week.games;
    week.total += game.total;
    for (std::size_t counter = 0; counter < game.counts.size(); ++counter)
        week.hits[counterColumns_[counter]] += game.counts[counter];
    if (!hasHits || std::ranges::any_of(game.counts, [](std::int32_t n) { return n < 0; }))
        return;
    DayHits& dayHits = entryOf(pack.days, day, [](auto& entry) -> auto& { return entry.day; });
    dayHits.total += game.total;
    for (std::size_t i = 0; i < pack.sensors.size(); ++i)
        dayHits.hits[i] += game.counts[pack.sensors[i].counter];
}

void Findings::packWalkEnded(const HitTally& tally)
{
    endPack(&tally);
}

// Does nothing more when no pack is being walked, so packWalkEnded followed by the next
// packWalkStarted reports a pack once. A pack set aside that never had a game is dropped.
void Findings::endPack(const HitTally* tally)
{
    started_.reset();
    if (!walking_)
        return;
    // Cleared before the listener runs: if that throws, the pack is not ended a second time.
    walking_ = false;
    PackFindings& pack = packs_.back();
    if (tally)
        takeHits(pack, *tally);
    if (packEnded_)
        packEnded_(pack);
    // After the listener, which may still read the games. The swap gives the memory back, which
    // clear() need not do.
    if (noHitGames_ == NoHitGames::untilPackEnded)
        std::vector<NoHitGame>().swap(pack.noHitGames);
}

void Findings::scansEnded(const HitTally& tally)
{
    endPack(&tally);
    // Each pack is taken again, since one that ended without a tally still has the sums of its
    // walk, and the judging below must see the final ones.
    for (PackFindings& pack : packs_)
        takeHits(pack, tally);
    judgeSensors(packs_, run);
    scansEnded_ = true;
}

}  // namespace quarnel
