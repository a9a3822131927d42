#include "Settings.h"

#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include "gamedb/Error.h"

namespace quarnel {

namespace {

void read(QSettings& file, const QString& group, ConnectionSettings& settings)
{
    file.beginGroup(group);
    const auto value = [&](const char* key, std::string& target) {
        if (file.contains(key))
            target = file.value(key).toString().toStdString();
    };
    value("Database", settings.Database);
    value("User", settings.User);
    value("Password", settings.Password);
    file.endGroup();
}

}  // namespace

QString defaultSettingsFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           "/Quarnel/Quarnel.conf";
}

Settings loadSettings(const QString& path)
{
    Settings settings;
    settings.embeddedDataDir =
        (QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
         "/Quarnel/mysqld")
            .toStdString();
    QFileInfo info(path);
    if (info.exists() && !info.isReadable())
        throw Error("Cannot read the settings file " + path.toStdString() +
                    ": check its permissions.");
    QSettings file(path, QSettings::IniFormat);
    if (file.status() != QSettings::NoError)
        throw Error("The settings file " + path.toStdString() +
                    " is not a valid INI file: correct it or remove it.");
    read(file, "EventLogSettings", settings.EventLogSettings);
    read(file, "HitTableSettings", settings.HitTableSettings);
    if (file.contains("EmbeddedMySQL/DataDir"))
        settings.embeddedDataDir = file.value("EmbeddedMySQL/DataDir").toString().toStdString();
    return settings;
}

}  // namespace quarnel
