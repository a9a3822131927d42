// The window over an event log of twelve weeks held in memory, whose
// sensors wear in every way the sensor map tells apart: two dead, one
// silent in its pack's last game, one weak against the same zone on the
// other packs from the start, one faded from its ninth week on; the rest
// fine. For the map's screenshots (scripts/map-screenshots.sh --worn): the
// window opens as quarnel's does, and Go reads the arena.

#include <QApplication>
#include <QFont>
#include <QIcon>
#include <array>
#include <cstdio>
#include <random>
#include <string>

#include "scan/EventLogScan.h"
#include "scan/RunState.h"
#include "support/MemoryDriver.h"
#include "window/MainWindow.h"

namespace {

constexpr int games = 336;  // four a day
// Zone weights of a working pack: the seven zones of the event log alike.
constexpr std::array<int, 7> usualWeights = {4, 4, 4, 4, 4, 4, 4};

struct Wear {
    int pack;
    int zone;
    int fromGame;
    int weight;  // the zone's weight from that game on; -1: its pack's last game
};

// Blue 03 left front shoulder and Yellow 09 weapon die, Yellow 04 back is
// silent in its last game, Red 12 front takes a quarter of the usual, Yellow
// 15 back falls to a quarter from game 225, in the ninth week, on.
constexpr std::array<Wear, 5> wear = {{
    {7, 2, 250, 0},
    {26, 0, 300, 0},
    {11, 6, 0, -1},
    {33, 1, 1, 1},
    {44, 6, 225, 1},
}};

std::string label(int pack)
{
    static constexpr const char* teams[] = {"Red", "Blue", "Yellow"};
    const int number = pack / 3 + 1;
    return std::string(teams[pack % 3]) + (number < 10 ? " 0" : " ") + std::to_string(number);
}

std::string startTime(int game)
{
    // From 2026-10-01 14:00, four games a day two hours apart.
    const int day = (game - 1) / 4;
    const int hour = 14 + 2 * ((game - 1) % 4);
    static constexpr int monthDays[] = {31, 30, 31};  // October to December
    int month = 0;
    int dayOfMonth = day + 1;
    while (dayOfMonth > monthDays[month]) {
        dayOfMonth -= monthDays[month];
        ++month;
    }
    char text[32];
    std::snprintf(text, sizeof text, "2026-%02d-%02d %02d:00:00", 10 + month, dayOfMonth, hour);
    return text;
}

std::shared_ptr<quarnel::testing::MemoryDriver> wornArena()
{
    auto driver = std::make_shared<quarnel::testing::MemoryDriver>();
    std::mt19937 random(2026);
    for (int pack = 0; pack < quarnel::packCount; ++pack) {
        quarnel::testing::Table& table = driver->results[quarnel::packEventsSql(pack)];
        table.columns = {"Game_ID", "Player_ID", "Event_Type", "Start_Time", "Description"};
        // About a third of the packs play in each game.
        std::vector<int> played;
        for (int game = 1; game <= games; ++game)
            if (random() % 100 < 35)
                played.push_back(game);
        for (const int game : played) {
            std::array<int, 7> weights = usualWeights;
            for (const Wear& worn : wear) {
                if (worn.pack != pack)
                    continue;
                if (worn.weight >= 0 ? game >= worn.fromGame : game == played.back())
                    weights[worn.zone] = std::max(worn.weight, 0);
            }
            int sum = 0;
            for (const int weight : weights)
                sum += weight;
            const int hits = 30 + static_cast<int>(random() % 40);
            for (int hit = 0; hit < hits; ++hit) {
                int pick = static_cast<int>(random() % static_cast<unsigned>(sum));
                int zone = 0;
                while (pick >= weights[zone])
                    pick -= weights[zone++];
                // Event types 14 to 20 are hits, the zone being the type modulo 7.
                table.rows.push_back({std::to_string(game), std::to_string(pack),
                                      std::to_string(14 + zone), startTime(game), label(pack)});
            }
        }
    }
    return driver;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/quarnel.svg")));
    QFont::insertSubstitution(QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans Condensed"));
    quarnel::MainWindow window(quarnel::Settings{}, quarnel::testing::loaderFor(wornArena()));
    window.show();
    return QApplication::exec();
}
