// The program's settings: the database, user and password of each family,
// and the embedded engine's data directory. They are read from an INI file
// (by default ~/.config/Quarnel/Quarnel.conf, honouring XDG_CONFIG_HOME),
// which the program never writes:
//
//   [EventLogSettings]   Database, User, Password
//   [HitTableSettings]   Database, User, Password
//   [EmbeddedMySQL]      DataDir
//
// A missing file or key keeps its factory value.
#pragma once

#include <QString>
#include <string>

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
};

// ~/.config/Quarnel/Quarnel.conf, or its place under XDG_CONFIG_HOME.
QString defaultSettingsFile();

// Reads `file`; keys it lacks keep their factory values. Throws Error when
// the file exists but cannot be read.
Settings loadSettings(const QString& file);

}  // namespace quarnel
