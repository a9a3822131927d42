/*
 * Tries the connection once and reports what it found. testConnection() asks the driver for the
 * newest game while the watcher can interrupt it, then connectionTestText() builds the whole
 * answer from the settings and that game. Only then is anything written, so a failed connect or
 * query leaves standard output empty.
 */
#include "ConnectionTest.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "ExitStatus.h"
#include "base/Error.h"
#include "base/MessageText.h"
#include "gamedb/Protocols.h"
#include "scan/FamilyLayout.h"
#include "scan/IntegerText.h"

namespace quarnel {

namespace {

// Where the connection went, as the line after the database says it.
std::string placeOf(const gamedb::Protocol& protocol, const std::string& host,
                    const Settings& settings)
{
    // Only a protocol that is not embedded has a host to name; an empty one means the local
    // server.
    if (!protocol.embedded())
        return host.empty() ? "on the local server" : "on " + quarnel::quoted(host);
    if (protocol.family == gamedb::Family::eventLog)
        return "in the embedded engine, data directory " +
               quarnel::quoted(settings.embeddedDataDir, 240);
    return "in the embedded engine";
}

}  // namespace

std::string connectionTestText(const std::string& protocol, const std::string& host,
                               const Settings& settings, const std::optional<NewestGame>& newest)
{
    const gamedb::Protocol& entry = gamedb::protocolNamed(protocol);
    const ConnectionSettings& account = accountOf(settings, entry.family);
    std::string text = "Connected to database " + quarnel::quoted(account.database, 240) + " " +
                       placeOf(entry, host, settings) + " as user " +
                       quarnel::quoted(account.user) + " (protocol " + protocol + ").\n";
    // No value means the games table has no row, which is an answer and not an error.
    if (!newest) {
        text += "The database holds no game: its table ";
        text += layoutOf(entry.family).gamesTable;
        text += " is empty.\n";
        return text;
    }
    text += "The newest game is game ";
    appendInteger(text, newest->game);
    // A game may lack a start time, so the line then says so instead of printing a date.
    if (newest->start) {
        text += ", started ";
        appendIsoDateTime(text, *newest->start);
    } else {
        text += ", which has no start time";
    }
    text += ".\n";
    return text;
}

int testConnection(RunDriver& driver, const std::string& protocol, const std::string& host,
                   const Settings& settings, SignalWatcher& watcher)
{
    std::optional<NewestGame> newest;
    {
        watcher.setTarget(&driver);
        // Clears the target on every way out of the block, also when newestGame() throws, so the
        // watcher does not keep pointing at the driver.
        const struct Untarget {
            SignalWatcher& watcher;
            ~Untarget() { watcher.setTarget(nullptr); }
        } untarget{watcher};
        newest = driver.newestGame(protocol, host);
    }
    watcher.runEnded();
    const std::string text = connectionTestText(protocol, host, settings, newest);
    // Output is buffered, so a full disk may show only at the flush; both results are checked.
    if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0)
        throw Error(std::string("cannot write to standard output: ") + std::strerror(errno));
    return watcher.stopAsked() ? watcher.exitStatus() : exitSuccess;
}

}  // namespace quarnel
