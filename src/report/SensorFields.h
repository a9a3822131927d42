// A sensor's fields as the documents name them, in one table that the JSON
// and CSV writers read: the CSV's columns in their order (its header line
// included) and the JSON's keys, each with how its value is read from the
// findings; the type a field's reader gives says how a writer writes it. A
// field of the pack is the same for each of its sensors: the CSV repeats it
// on every row, the JSON says it once, in the pack's object. To add a field
// is to add a row here.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>
#include <variant>

#include "Findings.h"

namespace quarnel {

// A game and its start: JSON {"game": 1399, "start": "..."} or null; CSV
// two columns, "<name>_game" and "<name>_start", empty for none.
struct GameField {
    std::optional<GameMark> mark;
};

// A game's start alone: JSON "..." or null (no game, or a NULL start time);
// CSV the same date or nothing.
struct StartField {
    std::optional<GameMark> mark;
};

// A game's id alone: CSV the id or nothing.
struct GameIdField {
    std::optional<GameMark> mark;
};

// A fade: JSON {"since": "2026-11-02", "share_before": …, "share_since": …,
// "hits_since": …, "total_since": …} or null; CSV three columns,
// "faded_since", "share_before" and "share_since", empty for none.
struct FadeField {
    std::optional<Fade> fade;
};

// One sensor of the findings.
struct SensorRow {
    const Findings& findings;
    const PackFindings& pack;
    const SensorFindings& sensor;
};

template <typename Value>
using PackReader = Value (*)(const PackFindings& pack);
template <typename Value>
using SensorReader = Value (*)(const SensorRow& row);

// A count, a text, a yes or no, a share or a chance (none until judged, nor
// for a pack without hits to compare), a game, a start, a game's id or a
// fade.
using FieldReader =
    std::variant<PackReader<std::int32_t>, PackReader<std::string_view>, SensorReader<std::int32_t>,
                 SensorReader<std::int64_t>, SensorReader<std::string_view>, SensorReader<bool>,
                 SensorReader<std::optional<double>>, SensorReader<GameField>,
                 SensorReader<StartField>, SensorReader<GameIdField>, SensorReader<FadeField>>;

// Which documents have a field.
enum class InDocuments { both, json, csv };

struct SensorField {
    std::string_view name;
    FieldReader read;
    // Not the sensor's hits in the JSON, where the pack's "hits" holds them
    // with every other zone's; the CSV's silent_since is the start alone,
    // as it was before the JSON's became a game.
    InDocuments in = InDocuments::both;
};

inline constexpr SensorField sensorFields[] = {
    {"pack", [](const PackFindings& pack) { return pack.pack; }},
    {"label", [](const PackFindings& pack) { return std::string_view(pack.label); }},
    {"zone", [](const SensorRow& row) { return row.sensor.zone; }},
    {"games", [](const PackFindings& pack) { return pack.games; }},
    {"games_above_threshold", [](const PackFindings& pack) { return pack.gamesAboveThreshold; }},
    {"hits", [](const SensorRow& row) { return row.pack.hits[row.sensor.tallyColumn]; },
     InDocuments::csv},
    {"games_without_hit", [](const SensorRow& row) { return row.sensor.gamesWithoutHit; }},
    {"last_hit", [](const SensorRow& row) { return GameField{row.sensor.lastHit}; }},
    {"silent_games", [](const SensorRow& row) { return row.sensor.silentGames; }},
    {"silent_since", [](const SensorRow& row) { return GameField{row.sensor.silentSince}; },
     InDocuments::json},
    {"silent_since", [](const SensorRow& row) { return StartField{row.sensor.silentSince}; },
     InDocuments::csv},
    {"dead", [](const SensorRow& row) { return row.sensor.dead; }},
    {"share", [](const SensorRow& row) { return row.sensor.share; }},
    {"peer_share", [](const SensorRow& row) { return row.sensor.peerShare; }},
    {"weak", [](const SensorRow& row) { return row.sensor.weak(); }},
    {"silent_hits", [](const SensorRow& row) { return row.sensor.silentHits; }},
    {"silence_chance", [](const SensorRow& row) { return row.sensor.silenceChance; }},
    {"faded", [](const SensorRow& row) { return FadeField{row.sensor.faded}; }},
    {"silent_since_game", [](const SensorRow& row) { return GameIdField{row.sensor.silentSince}; },
     InDocuments::csv},
};

constexpr bool inJson(const SensorField& field)
{
    return field.in != InDocuments::csv;
}

constexpr bool inCsv(const SensorField& field)
{
    return field.in != InDocuments::json;
}

// Whether a reader reads the pack alone.
template <typename Reader>
constexpr bool readsPack = std::is_invocable_v<Reader, const PackFindings&>;

constexpr bool isPackField(const SensorField& field)
{
    return std::visit([](auto read) { return readsPack<decltype(read)>; }, field.read);
}

// Calls `write` with the value of `field` for `row`.
template <typename Write>
void writeField(const SensorField& field, const SensorRow& row, Write&& write)
{
    std::visit(
        [&](auto read) {
            if constexpr (readsPack<decltype(read)>)
                write(read(row.pack));
            else
                write(read(row));
        },
        field.read);
}

// The same for a field of the pack, where there is no sensor to name.
// REQUIRES: isPackField(field).
template <typename Write>
void writePackField(const SensorField& field, const PackFindings& pack, Write&& write)
{
    std::visit(
        [&](auto read) {
            if constexpr (readsPack<decltype(read)>)
                write(read(pack));
        },
        field.read);
}

}  // namespace quarnel
