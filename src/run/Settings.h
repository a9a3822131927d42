// The program's settings: the database, user and password of each family,
// the embedded engine's data directory and the network timeouts. They are
// read from an INI file (by default ~/.config/Quarnel/Quarnel.conf,
// honouring XDG_CONFIG_HOME), which the program never writes:
//
//   [EventLogSettings]   Database, User, Password, Socket (the MariaDB
//                        server's unix socket, for a local server)
//   [HitTableSettings]   Database, User, Password
//   [EmbeddedMySQL]      DataDir
//   [Network]            ConnectTimeout, ReadTimeout (whole seconds)
//   [Findings]           DeadAfter (games, 1 to 999999), WeakBelow
//                        (percent of the peers' share, 1 to 99)
//   [Report]             Protocol, Host, Threshold: quarnel-report's
//                        defaults; the window keeps its own
//
// The reader is strict: a line it cannot take exactly as written is an
// error naming the file and the line, never a guess. A missing key keeps
// its factory value. A file that holds a password others may read is
// taken, with a warning for the program to show.
#pragma once

#include <string>

#include "base/Error.h"
#include "gamedb/Driver.h"
#include "gamedb/Protocols.h"
#include "report/FindingsLimits.h"
#include "scan/ThresholdLimits.h"

namespace quarnel {

// The file's sections, as it spells them and as messages name them.
inline constexpr std::string_view eventLogSection = "EventLogSettings";
inline constexpr std::string_view hitTableSection = "HitTableSettings";
inline constexpr std::string_view embeddedSection = "EmbeddedMySQL";
inline constexpr std::string_view networkSection = "Network";
inline constexpr std::string_view findingsSection = "Findings";
inline constexpr std::string_view reportSection = "Report";

// How messages name the place the host was typed in, unless the program
// says otherwise (quarnel-report names its --host).
inline constexpr std::string_view windowHostField = "the Database machine field";

struct ConnectionSettings {
    std::string database;
    std::string user;
    std::string password;
};

// What quarnel-report runs with when its command line does not say.
struct ReportDefaults {
    std::string protocol = "mysql";
    std::string host = "localhost";
    std::int32_t threshold = defaultThreshold;
    // Whether the file gave Host, for messages that send the user there.
    bool hostGiven = false;
};

struct Settings {
    ConnectionSettings eventLog{"vx_system", "root", "tulipcar"};
    ConnectionSettings hitTable{"C:\\Program Files\\Velkrand\\Database\\Ostrabel.GDB",
                                "sysdba", "quillbone"};
    // The MariaDB server's unix socket for a local host ("localhost", no
    // port); empty for the client library's default.
    std::string eventLogSocket;
    std::string embeddedDataDir;
    int connectTimeout = 10;
    int readTimeout = 300;
    // The file these were read from, for messages that send the user
    // there; empty when no file was read (the factory values).
    std::string source;
    // What the program shows once on standard error as it starts, after
    // "warning: ": the file holds a password that other users can read.
    // Empty when there is nothing to say.
    std::string warning;
    // Silent games in a row after which a sensor counts as dead.
    std::int32_t deadAfter = defaultDeadAfter;
    // Percent of the same zone's median share below which a sensor may be
    // weak.
    std::int32_t weakBelow = defaultWeakBelow;
    ReportDefaults report;
    // How messages name where the host was given: the window's field
    // unless quarnel-report says otherwise.
    std::string hostField{windowHostField};
};

// The database, user and password that a run on `family` connects with.
const ConnectionSettings& accountOf(const Settings& settings, gamedb::Family family);

// Where a run on `family` took its connection's values from, for the
// messages that send the user back there.
gamedb::ValueSources valueSources(const Settings& settings, gamedb::Family family);

// A fault of the settings file: a line that cannot be taken as written.
class SettingsError : public Error {
public:
    using Error::Error;
};

// The settings file could not be opened or read; the message gives the
// system's reason. Its contents were never looked at.
class SettingsFileError : public SettingsError {
public:
    // `pathAtFault`: see pathAtFault().
    SettingsFileError(const std::string& message, bool pathAtFault)
        : SettingsError(message), pathAtFault_(pathAtFault)
    {
    }
    // Whether the path names nothing the user can read (it is missing, a
    // folder, not theirs to read, or far too large): theirs to mend. When
    // not, the system failed (too many open files, an I/O error), and the
    // same file may well be read on the next try.
    bool pathAtFault() const { return pathAtFault_; }

private:
    bool pathAtFault_;
};

// ~/.config/Quarnel/Quarnel.conf, or its place under XDG_CONFIG_HOME.
std::string defaultSettingsFile();

enum class MissingFile { factoryValues, error };

// Reads `file` once, as a stream, so a pipe serves as well as a file.
// A file that does not exist gives the factory values when `missing` says
// so; any other failure to open or read it throws SettingsFileError, and a
// malformed line throws SettingsError naming the file and the line.
Settings loadSettings(const std::string& file,
                      MissingFile missing = MissingFile::factoryValues);

}  // namespace quarnel
