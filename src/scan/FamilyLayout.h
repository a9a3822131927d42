// What a family of game database is to everything above the connection:
// the tables its queries read, the zones its games are tested on, how its
// lines and summary name a pack, and in which order a run visits the packs.
// The protocol table (gamedb/Protocols.h) says which family a protocol
// reads; the scans, the start filter, the summary and the documents read
// that family's layout here. The query text itself is in PackQueries.h.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "PackQueries.h"
#include "RunState.h"
#include "TestedZone.h"
#include "gamedb/Protocols.h"

namespace quarnel {

constexpr std::array<std::string_view, 3> teamNames = {"Red", "Blu", "Yel"};

// The pack id that loop index `loopIndex` (0 to 59) visits when packs are
// visited team by team: Red 1 to 20, then Blu 1 to 20, then Yel 1 to 20.
// Pack id p is pack p / 3 + 1 of team teamNames[p % 3].
constexpr int hitTablePackId(int loopIndex)
{
    return (loopIndex * 3) % packCount + loopIndex / 20;
}

struct FamilyLayout {
    gamedb::Family family;
    // How the documents name it ("event-log"), and how prose does.
    std::string_view id;
    std::string_view name;

    // A pack's query is its head, the pack id, the start filter and its tail.
    std::string_view packQueryHead;
    std::string_view packQueryTail;
    // The games table, G in every query, and the column of a pack's rows
    // that holds their game.
    std::string_view gamesTable;
    std::string_view rowGameId;
    // The SQL type that a start time is compared as.
    std::string_view startTimeType;

    // The counters that a game above the threshold is tested on, in the
    // order of its lines.
    std::span<const TestedZone> testedZones;
    // The tally column of each of the scan's counters.
    std::span<const int> counterColumns;
    // The summary's heading row: the tally's seven columns as the family
    // fills them.
    std::string_view summaryHeading;
    // Packs carry a team: they are named by team and number ("Red  1") and
    // visited team by team. Otherwise a pack is named by the description
    // the database holds for it (PackLabels) and visited in id order.
    bool teamPacks;

    // The pack id that the run visits at loop index `loopIndex`.
    constexpr int packIdAt(int loopIndex) const
    {
        return teamPacks ? hitTablePackId(loopIndex) : loopIndex;
    }
};

// Zones 4 and 5, the left and right back shoulders, are never reported.
inline constexpr std::array<TestedZone, 5> eventLogZones = {{
    {0, "weapon", 0},
    {1, "front", 1},
    {2, "left front shoulder", 2},
    {3, "right front shoulder", 3},
    {6, "back", 6},
}};

// Every location is tested; counter k holds Location_(k+1), tally column k+1.
inline constexpr std::array<TestedZone, 5> hitTableZones = {{
    {0, "chest", 1},
    {1, "back", 2},
    {2, "left shoulder", 3},
    {3, "right shoulder", 4},
    {4, "laser", 5},
}};

inline constexpr std::array<int, 7> eventLogCounterColumns = {0, 1, 2, 3, 4, 5, 6};
inline constexpr std::array<int, 5> hitTableCounterColumns = {1, 2, 3, 4, 5};
static_assert(eventLogZones.size() <= maxTestedZones && hitTableZones.size() <= maxTestedZones);

inline constexpr FamilyLayout eventLogLayout{
    gamedb::Family::eventLog,
    "event-log",
    "event log",
    QUARNEL_PACK_EVENTS_HEAD,
    QUARNEL_PACK_EVENTS_TAIL,
    QUARNEL_EVENT_LOG_GAMES_TABLE,
    QUARNEL_EVENT_LOG_GAME_ID,
    "DATETIME",
    eventLogZones,
    eventLogCounterColumns,
    " Pack       Weapon   Front   LeftF  RightF   LeftR  RightR    Back   Total",
    false,
};

inline constexpr FamilyLayout hitTableLayout{
    gamedb::Family::hitTable,
    "hit-table",
    "hit table",
    QUARNEL_PACK_HITS_HEAD,
    QUARNEL_PACK_HITS_TAIL,
    QUARNEL_HIT_TABLE_GAMES_TABLE,
    QUARNEL_HIT_TABLE_GAME_ID,
    // Also a dialect-1 DATE or a dialect-3 DATE compares with it.
    "TIMESTAMP",
    hitTableZones,
    hitTableCounterColumns,
    " Pack                Chest    Back    Left   Right   Laser           Total",
    true,
};

constexpr const FamilyLayout& layoutOf(gamedb::Family family)
{
    return family == gamedb::Family::eventLog ? eventLogLayout : hitTableLayout;
}

// The query of pack `packId`, character for character; `startFilter` (see
// ScanContext) goes before the ORDER BY.
std::string packQuery(const FamilyLayout& layout, int packId, std::string_view startFilter = {});

// Appends the name of pack `packId` as lines and the summary show it: its
// team and number ("Red  1"), or its label.
void appendPackName(std::string& text, const FamilyLayout& layout, const PackLabels& labels,
                    int packId);

}  // namespace quarnel
