/*
 * Builds the settings from an INI file. loadSettings() starts from the values the Settings struct
 * declares, works out the default data directory, then lets read() and readValue() overwrite the
 * fields whose keys are present. A file that cannot be used ends the load with an Error that names
 * it.
 */
#include "Settings.h"

#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include "gamedb/Error.h"

namespace quarnel {

namespace {

// The INI format splits an unquoted value at its commas; joining the parts
// again would lose the blanks around them, so such a value is refused.
void readValue(QSettings& file, const QString& key, std::string& target)
{
    if (!file.contains(key))
        return;
    const QVariant value = file.value(key);
    if (value.typeId() == QMetaType::QStringList)
        throw Error("The value of " + key.toStdString() + " in the settings file " +
                    file.fileName().toStdString() +
                    " contains a comma: write the whole value in double quotes.");
    target = value.toString().toStdString();
}

// QSettings takes the part before the slash as the section, so "HitTableSettings/User" is the key
// User under [HitTableSettings].
void read(QSettings& file, const QString& group, ConnectionSettings& settings)
{
    readValue(file, group + "/Database", settings.Database);
    readValue(file, group + "/User", settings.User);
    readValue(file, group + "/Password", settings.Password);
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
    // Set before the file is read, so that a DataDir key can replace it below.
    settings.embeddedDataDir =
        (QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
         "/Quarnel/mysqld")
            .toStdString();
    QFileInfo info(path);
    // Checked ahead of QSettings, so that a permission problem does not get the message about an
    // invalid file.
    if (info.exists() && !info.isReadable())
        throw Error("Cannot read the settings file " + path.toStdString() +
                    ": check its permissions.");
    QSettings file(path, QSettings::IniFormat);
    if (file.status() != QSettings::NoError)
        throw Error("The settings file " + path.toStdString() +
                    " is not a valid INI file: correct it or remove it.");
    read(file, "EventLogSettings", settings.EventLogSettings);
    read(file, "HitTableSettings", settings.HitTableSettings);
    readValue(file, "EmbeddedMySQL/DataDir", settings.embeddedDataDir);
    return settings;
}

}  // namespace quarnel
