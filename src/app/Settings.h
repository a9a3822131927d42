// The program's settings: the database, user and password of each family,
// the embedded engine's data directory and the network timeouts. They are
// read from an INI file (by default ~/.config/Quarnel/Quarnel.conf,
// honouring XDG_CONFIG_HOME), which the program never writes:
//
//   [EventLogSettings]   Database, User, Password
//   [HitTableSettings]   Database, User, Password
//   [EmbeddedMySQL]      DataDir
//   [Network]            ConnectTimeout, ReadTimeout (whole seconds)
//   [Findings]           DeadAfter (games, 1 to 999999)
//
// The reader is strict: a line it cannot take exactly as written is an
// error naming the file and the line, never a guess. A missing key keeps
// its factory value.
#pragma once

#include <QString>
#include <string>

#include "gamedb/Error.h"
#include "report/Findings.h"

namespace quarnel {

struct ConnectionSettings {
    std::string Database;
    std::string User;
    std::string Password;
};

struct Settings {
    ConnectionSettings EventLogSettings{"vx_system", "root", "tulipcar"};
    ConnectionSettings HitTableSettings{"C:\\Program Files\\Velkrand\\Database\\Ostrabel.GDB",
                                        "sysdba", "quillbone"};
    std::string embeddedDataDir;
    int connectTimeout = 10;
    int readTimeout = 300;
    // The file these were read from, for messages that send the user
    // there; empty when no file was read (the factory values).
    std::string source;
    // Silent games in a row after which a sensor counts as dead.
    std::int32_t deadAfter = defaultDeadAfter;
};

// The settings file could not be opened; the message gives the system's
// reason. Its contents were never looked at.
class SettingsFileError : public Error {
public:
    using Error::Error;
};

// ~/.config/Quarnel/Quarnel.conf, or its place under XDG_CONFIG_HOME.
QString defaultSettingsFile();

enum class MissingFile { factoryValues, error };

// Reads `file` once, as a stream, so a pipe serves as well as a file.
// A file that does not exist gives the factory values when `missing` says
// so; any other failure to open or read it throws SettingsFileError, and a
// malformed line throws Error naming the file and the line.
Settings loadSettings(const QString& file, MissingFile missing = MissingFile::factoryValues);

}  // namespace quarnel
