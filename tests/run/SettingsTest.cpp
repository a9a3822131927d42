/*
 * Checks how the text of a settings file becomes a Settings value: the factory values, the syntax
 * of a line, the limits of the keys, the wording of errors and the ways in which reading can fail.
 * Most tests write a small file into a temporary folder, load it, and compare fields or the
 * message, so a table row is a file of its own. Passwords in the tables contain the word Secret,
 * which no message may repeat. Tests that lower a process limit or change the user id do so in a
 * child process, because the change would otherwise last into later tests.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "base/Error.h"
#include "run/Settings.h"

namespace quarnel {
namespace {

// Each test gets a folder of its own, which QTemporaryDir deletes with the fixture.
class SettingsTest : public ::testing::Test {
protected:
    // Replaces the file if it is already there, so a loop can call this once per case. Binary mode
    // keeps carriage returns and the byte order mark as given, and the stream is a temporary,
    // closed at the end of its statement, so the text is on disk before the path is returned.
    std::string write(const std::string& text, const QString& name = "Quarnel.conf")
    {
        const std::string path = dir.filePath(name).toStdString();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // The message of the error that `loadSettings` throws for `text`, or "".
    std::string errorFor(const std::string& text)
    {
        try {
            loadSettings(write(text));
        } catch (const Error& error) {
            return error.what();
        }
        // An empty text cannot start with the expected prefix, so a file that is wrongly accepted
        // fails the test too.
        return "";
    }

    // The beginning that errors about a line have in common. The expected texts in the table go on
    // from here with the line number, as in "2: ...".
    std::string prefix() const
    {
        return "The settings file '" + dir.filePath("Quarnel.conf").toStdString() + "', line ";
    }

    QTemporaryDir dir;
};

void expectFactoryValues(const Settings& settings)
{
    EXPECT_EQ(settings.eventLog.database, "vx_system");
    EXPECT_EQ(settings.eventLog.user, "root");
    EXPECT_EQ(settings.eventLog.password, "tulipcar");
    EXPECT_EQ(settings.hitTable.database,
              "C:\\Program Files\\Velkrand\\Database\\Ostrabel.GDB");
    EXPECT_EQ(settings.hitTable.user, "sysdba");
    EXPECT_EQ(settings.hitTable.password, "quillbone");
    // The front of this path depends on the user's environment, so the check covers just its end.
    EXPECT_TRUE(settings.embeddedDataDir.ends_with("/Quarnel/mysqld"));
    EXPECT_EQ(settings.eventLogSocket, "");
    EXPECT_EQ(settings.connectTimeout, 10);
    EXPECT_EQ(settings.readTimeout, 300);
    EXPECT_EQ(settings.deadAfter, 5);
    EXPECT_EQ(settings.weakBelow, 50);
    EXPECT_EQ(settings.report.protocol, "mysql");
    EXPECT_EQ(settings.report.host, "localhost");
    EXPECT_EQ(settings.report.threshold, 30);
    // Tells the default localhost apart from a host that the file names, even if both have the
    // same text.
    EXPECT_FALSE(settings.report.hostGiven);
}

// Without a second argument a missing file is no error. A byte order mark, blank lines and
// indented comments with ; or # leave the factory values as they are.
TEST_F(SettingsTest, MissingDefaultFileOrEmptyFileGivesTheFactoryValues)
{
    expectFactoryValues(loadSettings(dir.filePath("none.conf").toStdString()));
    expectFactoryValues(loadSettings(write("")));
    expectFactoryValues(loadSettings(write("\xEF\xBB\xBF; only a comment\n\n  # another\n")));
}

TEST_F(SettingsTest, ReadsEachKeyAndKeepsTheFactoryValueOfAMissingOne)
{
    // In the file the password reads "s;e,c\\r\"et" with its quotes, which gives s;e,c\r"et: the
    // quotes protect the semicolon, and the two escapes are undone. The socket path needs no
    // quotes for its space. Sections in part filled leave their other keys at the factory values,
    // so User and Password of the hit table stay as they were.
    const Settings settings = loadSettings(write(
        "\xEF\xBB\xBF; Quarnel\n"
        "[EventLogSettings]\nUser=arena\nPassword=\"s;e,c\\\\r\\\"et\"\n"
        "Socket=/srv/arena db/mysqld.sock\n"
        "[HitTableSettings]\nDatabase=\"D:\\\\Games\\\\Hits.GDB\"\n"
        "[EmbeddedMySQL]\nDataDir=/srv/arena\n"
        "[Network]\nReadTimeout=86400\n"
        "[findings]\ndeadafter=999999\nweakbelow=99\n"
        "[Report]\nProtocol=firebird-2.0\nHost=[::1]/3051\nThreshold=999999\n"));
    // This value and the 99, 999999 and 86400 below are the largest their keys accept. The table
    // of malformed lines has the next higher number for each.
    EXPECT_EQ(settings.deadAfter, 999999);
    EXPECT_EQ(settings.weakBelow, 99);
    EXPECT_EQ(settings.report.protocol, "firebird-2.0");
    EXPECT_EQ(settings.report.host, "[::1]/3051");
    EXPECT_TRUE(settings.report.hostGiven);
    EXPECT_EQ(settings.report.threshold, 999999);
    EXPECT_EQ(settings.eventLog.database, "vx_system");
    EXPECT_EQ(settings.eventLog.user, "arena");
    EXPECT_EQ(settings.eventLog.password, "s;e,c\\r\"et");
    EXPECT_EQ(settings.eventLogSocket, "/srv/arena db/mysqld.sock");
    EXPECT_EQ(settings.hitTable.database, "D:\\Games\\Hits.GDB");
    EXPECT_EQ(settings.hitTable.user, "sysdba");
    EXPECT_EQ(settings.hitTable.password, "quillbone");
    EXPECT_EQ(settings.embeddedDataDir, "/srv/arena");
    EXPECT_EQ(settings.connectTimeout, 10);
    EXPECT_EQ(settings.readTimeout, 86400);
}

// Each line sits in [EventLogSettings] unless it says otherwise; the value
// read is that of User.
TEST_F(SettingsTest, ValuesAreTakenAsWritten)
{
    const std::pair<const char*, const char*> cases[] = {
        {"User=root", "root"},
        {"  user  =  root  ", "root"},
        {"USER=\troot\t", "root"},
        {"User=\"a;b\"", "a;b"},
        {"User=\"a#b\" # comment", "a#b"},
        {"User=a, b", "a, b"},
        {"User=C:\\Users\\n", "C:\\Users\\n"},
        {"User=@Variant(\\0\\0\\0\\x7f)", "@Variant(\\0\\0\\0\\x7f)"},
        {"User=@ByteArray(x)", "@ByteArray(x)"},
        {"User=", ""},
        {"User=\"\"", ""},
        {"User=\" a ; b, c \"", " a ; b, c "},
        {"User=\"a\\\\b\\\"c\" ; comment", "a\\b\"c"},
        {"User=\"C:\\\\Program Files\\\\Velkrand\\\\Database\\\\Ostrabel.GDB\"",
         "C:\\Program Files\\Velkrand\\Database\\Ostrabel.GDB"},
        {"User=root\r", "root"},
        {"User=r\xC3\xB6\xC3\x9F", "r\xC3\xB6\xC3\x9F"},
    };
    for (const auto& [line, value] : cases)
        EXPECT_EQ(loadSettings(write(std::string("[eventlogsettings]\n") + line + "\n"))
                      .eventLog.user,
                  value)
            << line;
}

TEST_F(SettingsTest, NamesMatchWhateverTheirCase)
{
    // Besides case, this covers blanks inside the brackets, a comment after a section's name, a
    // line ending in carriage return and newline, and a section without keys.
    const Settings settings = loadSettings(write(
        "[HITTABLESETTINGS]\ndatabase=/db\n[ embeddedmysql ]\ndatadir=/data\n"
        "[network] ; timeouts\r\nconnecttimeout=1\nREADTIMEOUT = 2\n[Report] # defaults\n"));
    EXPECT_EQ(settings.hitTable.database, "/db");
    EXPECT_EQ(settings.embeddedDataDir, "/data");
    EXPECT_EQ(settings.connectTimeout, 1);
    EXPECT_EQ(settings.readTimeout, 2);
}

TEST_F(SettingsTest, MalformedLineIsAnErrorNamingFileAndLine)
{
    const std::pair<std::string, std::string> cases[] = {
        // A quote left open would once have swallowed the next line.
        {"[EventLogSettings]\nUser=\"root\nPassword=Secret-1\n",
         "2: the value of [EventLogSettings] User has no closing double quote on its line"},
        {"[EventLogSettings]\nPassword=\"Secret-1\\\"\n",
         "2: the value of [EventLogSettings] Password has no closing double quote on its line"},
        {"[EventLogSettings]\nPassword=\"Secret-1\" x\n",
         "2: the value of [EventLogSettings] Password has text after its closing double quote"},
        {"[EventLogSettings]\nPassword=Secret-1\"\n",
         "2: the value of [EventLogSettings] Password holds a double quote"},
        {"[EventLogSettings]\nPassword=\"Secret\\-1\"\n",
         "2: in the value of [EventLogSettings] Password, a backslash inside double quotes must "
         "be written \\\\"},
        {"[EventLogSettings]\n\nPassword Secret-1\n",
         "3: the line is neither a [Section], a Key=value, a comment nor blank."},
        {"[EventLogSettings]\nPassword Secret-1=x\n",
         "2: the line is neither a [Section], a Key=value, a comment nor blank."},
        {"[EventLogSettings]\n=Secret-1\n",
         "2: the line is neither a [Section], a Key=value, a comment nor blank."},
        {"[EventLogSettings\n", "1: the line is neither a [Section]"},
        {"[EventLogSettings] x\n", "1: the line is neither a [Section]"},
        {"Password=Secret-1\n", "1: the key 'Password' comes before any [Section]"},
        {"; Quarnel\n[General]\n",
         "2: unknown section 'General': the sections are [EventLogSettings], "
         "[HitTableSettings], [EmbeddedMySQL], [Network], [Findings], [Report]."},
        {"[EmbeddedMySQL]\nPassword=Secret-1\n",
         "2: unknown key 'Password' in [EmbeddedMySQL]: its keys are DataDir."},
        {"[EventLogSettings]\nPassword=a\n[HitTableSettings]\nPassword=b\n"
         "[eventlogsettings]\npassword=Secret-1\n",
         "6: [EventLogSettings] Password is given twice (first on line 2): keep one."},
        {"[EventLogSettings]\nPassword=Secret\x01-1\n", "2: the line holds a control character"},
        {"[EventLogSettings]\nPassword=Secret-1\r\r\n", "2: the line holds a control character"},
        {"[Network]\nConnectTimeout=0\n",
         "2: [Network] ConnectTimeout must be a whole number of seconds from 1 to 86400, not "
         "'0'."},
        {"[Network]\nReadTimeout=86401\n", "2: [Network] ReadTimeout must be a whole number"},
        {"[Network]\nReadTimeout=1.5\n", "2: [Network] ReadTimeout must be a whole number"},
        {"[Network]\nReadTimeout=-5\n", "2: [Network] ReadTimeout must be a whole number"},
        {"[Network]\nReadTimeout=99999999999\n", "2: [Network] ReadTimeout must be a whole"},
        {"[Network]\nReadTimeout=\n", "2: [Network] ReadTimeout must be a whole number"},
        {"[Findings]\nDeadAfter=0\n",
         "2: [Findings] DeadAfter must be a whole number of games from 1 to 999999, not '0'."},
        {"[Findings]\nDeadAfter=1000000\n", "2: [Findings] DeadAfter must be a whole number"},
        {"[Findings]\nDeadAfter=5 games\n", "2: [Findings] DeadAfter must be a whole number"},
        {"[Findings]\nWeakBelow=0\n",
         "2: [Findings] WeakBelow must be a whole number of percent from 1 to 99, not '0'."},
        {"[Findings]\nWeakBelow=100\n", "2: [Findings] WeakBelow must be a whole number"},
        {"[Findings]\nWeakBelow=50%\n", "2: [Findings] WeakBelow must be a whole number"},
        {"[Report]\nThreshold=0\n",
         "2: [Report] Threshold must be a whole number of hits from 1 to 999999, not '0'."},
        {"[Report]\nThreshold=1000000\n", "2: [Report] Threshold must be a whole number"},
        {"[Report]\nProtocol=MySQL\n",
         "2: [Report] Protocol must be one of mysql, mysql-4.1, mysql-5, mysqld-4.1, mysqld-5, "
         "firebird-1.0, "},
        {"[Report]\nProtocol=firebird-2.0\nProtocol=mysql\n",
         "3: [Report] Protocol is given twice (first on line 2): keep one."},
        {"[Report]\nHost=db:3307\n",
         "2: the database machine 'db:3307' is not a host name, an IPv4 address or an IPv6 "
         "address in brackets, optionally followed by /port, or the path of the server's "
         "socket: correct [Report] Host (for example"},
        // Read whole or cut at the mark, each would be a guess: a password
        // with a ';' or '#', or one followed by a comment.
        {"[EventLogSettings]\nPassword=Secret;1\n",
         "2: the value of [EventLogSettings] Password holds ';' outside double quotes: write "
         "the whole value in double quotes (Password=\"...\"), and a comment on a line of its "
         "own."},
        {"[EventLogSettings]\nPassword=Secret#1\n",
         "2: the value of [EventLogSettings] Password holds '#' outside double quotes"},
        {"[EventLogSettings]\nPassword=Secret-1 ; the arena's\n",
         "2: the value of [EventLogSettings] Password holds ';' outside double quotes"},
        {"[EventLogSettings]\nPassword=;Secret-1\n",
         "2: the value of [EventLogSettings] Password holds ';' outside double quotes"},
        {"[Report]\nHost=db.arena.lan # the arena's\n",
         "2: the value of [Report] Host holds '#' outside double quotes"},
        {"[EventLogSettings]\nSocket=mysqld.sock\n",
         "2: [EventLogSettings] Socket must be the absolute path of the server's socket, of at "
         "most 107 bytes (as in /run/mysqld/mysqld.sock), not 'mysqld.sock'."},
        {"[EventLogSettings]\nSocket=/run/mysqld/" + std::string(96, 'x') + "\n",
         "2: [EventLogSettings] Socket must be the absolute path of the server's socket"},
        {"[HitTableSettings]\nSocket=/run/mysqld/mysqld.sock\n",
         "2: unknown key 'Socket' in [HitTableSettings]: its keys are Database, User, "
         "Password."},
        {"[Report]\nHost=db/0\n", "2: the database machine 'db/0' is not a host name"},
        {"[Report]\nUser=root\n",
         "2: unknown key 'User' in [Report]: its keys are Protocol, Host, Threshold."},
    };
    for (const auto& [text, expected] : cases) {
        const std::string message = errorFor(text);
        // Compares the start of the message alone, so many rows give just enough text to tell the
        // error and its line.
        EXPECT_TRUE(message.starts_with(prefix() + expected))
            << "file:     " << text << "\nexpected: " << prefix() + expected
            << "\nactual:   " << message;
        // Messages about a password name its section and key, but must not quote the value.
        EXPECT_EQ(message.find("Secret"), std::string::npos) << message;
    }
}

// The second argument decides: with MissingFile::error a missing file is reported with the
// system's reason. A folder in the file's place is an error as well, and both count as a fault of
// the path.
TEST_F(SettingsTest, NamedFileMustBeThereButTheDefaultOneMayBeMissing)
{
    const std::string missing = dir.filePath("none.conf").toStdString();
    try {
        loadSettings(missing, MissingFile::error);
        FAIL() << "took the factory values for a file that is not there";
    } catch (const SettingsFileError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Cannot read the settings file '" + missing + "': No such file or directory.");
        EXPECT_TRUE(error.pathAtFault());
    }
    try {
        loadSettings(dir.path().toStdString(), MissingFile::error);
        FAIL() << "read a folder";
    } catch (const SettingsFileError& error) {
        EXPECT_TRUE(std::string(error.what()).ends_with("': Is a directory.")) << error.what();
        EXPECT_TRUE(error.pathAtFault());
    }
}

// Out of descriptors the file cannot be opened, yet nothing is wrong with
// it or its name: the same file may be read on the next try.
TEST_F(SettingsTest, SystemsFailureIsNoFaultOfThePath)
{
    const std::string file = write("[Network]\nConnectTimeout=42\n");
    // Falling back to the factory values is meant for a file that is not there. One that exists
    // but cannot be opened has to be an error in either mode.
    for (const MissingFile missing : {MissingFile::factoryValues, MissingFile::error}) {
        // The child lowers its own limit and leaves the parent's alone. If the lowest free
        // descriptor is 3, the limit becomes 3, which allows 0 to 2, and those are taken. Exit
        // code 0 is the expected error, 1 means that the load succeeded, 2 that the limit could
        // not be set, and 3 that the path was blamed.
        EXPECT_EXIT(
            {
                // The lowest free descriptor becomes the limit: every open fails.
                const int free = open("/dev/null", O_RDONLY);
                close(free);
                rlimit limit;
                limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(free);
                if (setrlimit(RLIMIT_NOFILE, &limit) != 0)
                    std::_Exit(2);
                try {
                    loadSettings(file, missing);
                } catch (const SettingsFileError& error) {
                    // The parent matches the child's standard error against the pattern below.
                    // That stream is unbuffered, so the text is out before _Exit, which need not
                    // flush anything.
                    std::fputs(error.what(), stderr);
                    std::_Exit(error.pathAtFault() ? 3 : 0);
                }
                std::_Exit(1);
            },
            ::testing::ExitedWithCode(0),
            "^Cannot read the settings file '.*': Too many open files\\.$");
    }
}

// As psql ignores a password file that others can read and ssh refuses
// such a key: taken, but never without a word.
TEST_F(SettingsTest, PasswordThatOthersCanReadComesWithAWarning)
{
    // The warning depends on the read bits for the group and for others: 0640 and 0604 each set
    // one of them, while 0620 lets the group write but not read. It also needs a password that the
    // file itself gives and that is not empty.
    const struct {
        mode_t mode;
        const char* text;
        bool warned;
    } cases[] = {
        {0644, "[EventLogSettings]\nPassword=Secret-1\n", true},
        {0640, "[HitTableSettings]\nPassword=\"Secret;1\"\n", true},
        {0604, "[EventLogSettings]\nPassword=Secret-1\n", true},
        {0600, "[EventLogSettings]\nPassword=Secret-1\n", false},
        {0400, "[EventLogSettings]\nPassword=Secret-1\n", false},
        {0620, "[EventLogSettings]\nPassword=Secret-1\n", false},
        // Nothing secret in it: the factory passwords are no secret.
        {0644, "[EventLogSettings]\nUser=arena\n", false},
        {0644, "[EventLogSettings]\nPassword=\n", false},
    };
    for (const auto& c : cases) {
        const std::string file = write(c.text);
        // Set after writing and again for each case, because a file that is rewritten keeps the
        // mode it had.
        ASSERT_EQ(chmod(file.c_str(), c.mode), 0);
        const Settings settings = loadSettings(file);
        char mode[8];
        // Four octal digits, the way the warning prints the mode: 0640 becomes "0640".
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(c.mode));
        const std::string expected =
            c.warned ? "the settings file '" + file +
                           "' holds a password that other users can read (mode " + mode +
                           "): make it yours alone with chmod 600 '" + file + "'."
                     : "";
        EXPECT_EQ(settings.warning, expected) << mode << " " << c.text;
        EXPECT_EQ(settings.warning.find("Secret"), std::string::npos) << settings.warning;
    }
}

// With mode 0 on the folder, the file inside exists but cannot be reached. That must not pass for
// a missing file, so the default mode has to report it too.
TEST_F(SettingsTest, FileInAnUnreadableFolderGivesTheRealReason)
{
    const QString folder = dir.filePath("locked");
    ASSERT_EQ(mkdir(folder.toLocal8Bit().constData(), 0700), 0);
    // Written while the folder is still open to its owner; after the chmod below this would fail.
    write("[EventLogSettings]\nUser=arena\n", "locked/Quarnel.conf");
    ASSERT_EQ(chmod(folder.toLocal8Bit().constData(), 0), 0);
    // Root may read any folder, so without the change of user the load would succeed there and the
    // child would end with code 1.
    for (const MissingFile missing : {MissingFile::factoryValues, MissingFile::error}) {
        // In a child process, which as root gives up its right to read any folder.
        EXPECT_EXIT(
            {
                if (geteuid() == 0 && setuid(65534) != 0)
                    std::_Exit(2);
                try {
                    loadSettings((folder + "/Quarnel.conf").toStdString(), missing);
                } catch (const SettingsFileError& error) {
                    std::fputs(error.what(), stderr);
                    std::_Exit(0);
                }
                std::_Exit(1);  // took the factory values
            },
            ::testing::ExitedWithCode(0),
            "^Cannot read the settings file '.*': Permission denied\\.$");
    }
    // Given back so that the temporary folder can be emptied and removed when the fixture ends.
    chmod(folder.toLocal8Bit().constData(), 0700);
}

TEST_F(SettingsTest, ReadsAPipeOnceAsAStream)
{
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const std::string text = "[Network]\nConnectTimeout=42\n";
    // The leading :: is needed because the fixture's own write hides the system call. Nobody reads
    // the pipe yet, but the 28 bytes fit into its buffer, so the call does not block.
    ASSERT_EQ(::write(ends[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    // Closed before loading, since a reader sees the end of a pipe only when no write end is open;
    // otherwise the load would wait for ever.
    close(ends[1]);
    const Settings settings =
        loadSettings("/dev/fd/" + std::to_string(ends[0]), MissingFile::error);
    close(ends[0]);
    // What has been read from a pipe is gone, so a second pass over the file would find nothing
    // and the timeout would be the factory value of 10.
    EXPECT_EQ(settings.connectTimeout, 42);
}

TEST_F(SettingsTest, DefaultFileHonoursXdgConfigHome)
{
    // Has to be set before the call, which takes the folder from the environment. The file need
    // not exist for its path to be given.
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
    EXPECT_EQ(defaultSettingsFile(), (dir.path() + "/Quarnel/Quarnel.conf").toStdString());
}

// Messages that send the user to a setting name this file.
TEST_F(SettingsTest, RemembersTheFileItWasReadFrom)
{
    // When the file is missing, the values come from no file, so there is none to name.
    EXPECT_EQ(loadSettings(dir.filePath("none.conf").toStdString()).source, "");
    const std::string file = write("[Network]\nReadTimeout=60\n");
    EXPECT_EQ(loadSettings(file).source, file);
}

}  // namespace
}  // namespace quarnel
