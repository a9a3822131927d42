// quarnel-report --test-connection: connects as a run would, reads the
// newest game of the database and says both on standard output, so that a
// first run is tried once the settings are known to reach the arena's
// database, and a database that the arena's system no longer writes shows.
//
// Not a run: no pack is read, and nothing is written until the answer is
// whole.
#pragma once

#include <optional>
#include <string>

#include "SignalWatcher.h"
#include "run/RunDriver.h"
#include "run/Settings.h"
#include "scan/NewestGame.h"

namespace quarnel {

// "Connected to database 'vx_system' on 'localhost' as user 'quarnel'
// (protocol mysql).", then "The newest game is game 4127, started
// 2026-10-18 21:20." or what stands for it, each line ending in '\n'.
std::string connectionTestText(const std::string& protocol, const std::string& host,
                               const Settings& settings, const std::optional<NewestGame>& newest);

// Runs the test with `driver`, which `watcher` may interrupt meanwhile,
// and writes its text to standard output. Returns exitSuccess, or what the
// watcher says after a Ctrl-C that came too late to stop it. Throws what
// the connect or the query throws, and an Error when standard output
// cannot be written.
int testConnection(RunDriver& driver, const std::string& protocol, const std::string& host,
                   const Settings& settings, SignalWatcher& watcher);

}  // namespace quarnel
