/*
 * Feeds loadSettings small configuration files, or none, and compares the resulting fields with
 * what is expected. The fixture owns a temporary directory that goes away with the test, so one
 * test's file is not seen by another. The cases run from a missing file, over a file with some of
 * the keys, to a value that has to be refused with an Error. The last case compares a path and
 * loads nothing.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>

#include "app/Settings.h"
#include "gamedb/Error.h"

namespace quarnel {
namespace {

class SettingsTest : public ::testing::Test {
protected:
    QString write(const std::string& text)
    {
        const QString path = dir.filePath("Quarnel.conf");
        // The stream is a temporary: it is flushed and closed at this semicolon, so the file is
        // complete when its path is returned.
        std::ofstream(path.toStdString()) << text;
        return path;
    }
    QTemporaryDir dir;
};

TEST_F(SettingsTest, MissingFileGivesTheFactoryValues)
{
    const Settings settings = loadSettings(dir.filePath("none.conf"));
    EXPECT_EQ(settings.EventLogSettings.Database, "vx_system");
    EXPECT_EQ(settings.EventLogSettings.User, "root");
    EXPECT_EQ(settings.EventLogSettings.Password, "tulipcar");
    EXPECT_EQ(settings.HitTableSettings.Database,
              "C:\\Program Files\\Velkrand\\Database\\Ostrabel.GDB");
    EXPECT_EQ(settings.HitTableSettings.User, "sysdba");
    EXPECT_EQ(settings.HitTableSettings.Password, "quillbone");
    EXPECT_TRUE(settings.embeddedDataDir.ends_with("/Quarnel/mysqld"));
}

TEST_F(SettingsTest, ReadsEachKeyAndKeepsTheFactoryValueOfAMissingOne)
{
    // Escapes apply twice: four backslashes here are two in the file and one in the loaded value.
    const Settings settings = loadSettings(write(
        "[EventLogSettings]\nUser=arena\nPassword=\"s;e,c\\\\r\\\"et\"\n"
        "[HitTableSettings]\nDatabase=\"D:\\\\Games\\\\Hits.GDB\"\n"
        "[EmbeddedMySQL]\nDataDir=/srv/arena\n"));
    EXPECT_EQ(settings.EventLogSettings.Database, "vx_system");
    EXPECT_EQ(settings.EventLogSettings.User, "arena");
    EXPECT_EQ(settings.EventLogSettings.Password, "s;e,c\\r\"et");
    EXPECT_EQ(settings.HitTableSettings.Database, "D:\\Games\\Hits.GDB");
    EXPECT_EQ(settings.HitTableSettings.Password, "quillbone");
    EXPECT_EQ(settings.embeddedDataDir, "/srv/arena");
}

TEST_F(SettingsTest, UnquotedCommaIsAnErrorNotALostValue)
{
    const QString path = write("[EventLogSettings]\nPassword=a, b\n");
    try {
        loadSettings(path);
        FAIL() << "read a value split at its comma";
    } catch (const Error& error) {
        EXPECT_NE(std::string(error.what()).find("EventLogSettings/Password"), std::string::npos)
            << error.what();
        // The message names the key but must not repeat the value, which here is a password.
        EXPECT_EQ(std::string(error.what()).find("a, b"), std::string::npos) << error.what();
    }
}

TEST_F(SettingsTest, DefaultFileHonoursXdgConfigHome)
{
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
    EXPECT_EQ(defaultSettingsFile(), dir.path() + "/Quarnel/Quarnel.conf");
}

}  // namespace
}  // namespace quarnel
