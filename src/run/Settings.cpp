#include "Settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QStandardPaths>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <variant>
#include <vector>

#include "base/MessageText.h"
#include "base/UniqueFd.h"
#include "gamedb/HostName.h"
#include "gamedb/Protocols.h"
#include "gamedb/TextValues.h"

namespace quarnel {

namespace {

// Far above any real settings file; stops `--settings /dev/zero` from
// filling the memory.
constexpr std::size_t maxFileSize = 1 << 20;
constexpr int maxSeconds = 86400;
constexpr std::string_view blanks = " \t";
constexpr const char* notALine =
    "the line is neither a [Section], a Key=value, a comment nor blank.";

// A whole number of `unit` from 1 to `high`.
struct Number {
    std::int32_t* value;
    std::int32_t high;
    std::string_view unit;
};

// A name of the protocol table.
struct ProtocolName {
    std::string* value;
};

// A host as a server protocol takes it; `given` records that the file set it.
struct HostText {
    std::string* value;
    bool* given;
};

// The absolute path of a unix socket, or empty.
struct SocketPath {
    std::string* value;
};

// A password: taken as written, and remembered as a secret the file holds.
struct Secret {
    std::string* value;
};

// Where a key's value goes, and how it is checked.
using Field = std::variant<std::string*, Number, ProtocolName, HostText, SocketPath, Secret>;

struct Key {
    std::string_view name;
    Field field;
    int line = 0;  // where the file gave it; 0 while it has not
};

struct Section {
    std::string_view name;
    std::vector<Key> keys;
};

std::vector<Section> sectionsOf(Settings& settings)
{
    const auto connection = [](std::string_view name, ConnectionSettings& target) {
        return Section{name,
                       {{"Database", &target.database},
                        {"User", &target.user},
                        {"Password", Secret{&target.password}}}};
    };
    Section eventLog = connection(eventLogSection, settings.eventLog);
    eventLog.keys.push_back({"Socket", SocketPath{&settings.eventLogSocket}});
    ReportDefaults& report = settings.report;
    return {std::move(eventLog),
            connection(hitTableSection, settings.hitTable),
            {embeddedSection, {{"DataDir", &settings.embeddedDataDir}}},
            {networkSection,
             {{"ConnectTimeout", Number{&settings.connectTimeout, maxSeconds, "seconds"}},
              {"ReadTimeout", Number{&settings.readTimeout, maxSeconds, "seconds"}}}},
            {findingsSection,
             {{"DeadAfter", Number{&settings.deadAfter, maxDeadAfter, "games"}},
              {"WeakBelow", Number{&settings.weakBelow, maxWeakBelow, "percent"}}}},
            {reportSection,
             {{"Protocol", ProtocolName{&report.protocol}},
              {"Host", HostText{&report.host, &report.hostGiven}},
              {"Threshold", Number{&report.threshold, maxThreshold, "hits"}}}}};
}

// INI users expect names to match whatever their case.
bool sameName(std::string_view a, std::string_view b)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [&](char x, char y) { return lower(x) == lower(y); });
}

std::string_view trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Paths are cut much later than other outside text: the end matters.
std::string quotedPath(const QString& path)
{
    return quarnel::quoted(path.toStdString(), 1024);
}

// The failures to open or read that say the path names nothing the user
// can read; any other is the system's (see SettingsFileError).
bool isPathFault(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
    case EISDIR:
    case EACCES:
    case EPERM:
    case ELOOP:
    case ENAMETOOLONG:
    case ENXIO:
    case ENODEV:
        return true;
    default:
        return false;
    }
}

[[noreturn]] void cannotRead(const QString& path, int error)
{
    throw SettingsFileError("Cannot read the settings file " + quotedPath(path) + ": " +
                                std::strerror(error) + ".",
                            isPathFault(error));
}

struct FileText {
    std::string text;
    // A regular file whose mode lets its group or others read it.
    bool readableByOthers = false;
    mode_t permissions = 0;
};

// The whole file, read once from the start as a stream; nothing when it
// does not exist and may be missing.
std::optional<FileText> readFile(const QString& path, MissingFile missing)
{
    const UniqueFd file(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
    if (!file.valid()) {
        if (errno == ENOENT && missing == MissingFile::factoryValues)
            return std::nullopt;
        cannotRead(path, errno);
    }
    FileText read;
    struct stat status;
    if (::fstat(file.get(), &status) != 0)
        cannotRead(path, errno);
    // A pipe is nobody else's to read.
    read.permissions = status.st_mode & 07777;
    read.readableByOthers = S_ISREG(status.st_mode) && (status.st_mode & (S_IRGRP | S_IROTH));
    char buffer[4096];
    for (;;) {
        const ssize_t count = ::read(file.get(), buffer, sizeof buffer);
        if (count == 0)
            return read;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            cannotRead(path, errno);
        }
        if (read.text.size() + static_cast<std::size_t>(count) > maxFileSize)
            throw SettingsFileError("The settings file " + quotedPath(path) +
                                        " is larger than 1 MiB: name the right file.",
                                    true);
        read.text.append(buffer, static_cast<std::size_t>(count));
    }
}

// The warning for a file that holds a password and that others can read:
// a database account for anyone on the machine, which is why psql ignores
// such a password file and ssh such a key. Used all the same, as the
// user's own choice, but said every time.
std::string exposedPasswordWarning(const QString& path, mode_t permissions)
{
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(permissions));
    return "the settings file " + quotedPath(path) + " holds a password that other users can "
           "read (mode " + mode + "): make it yours alone with chmod 600 " + quotedPath(path) +
           ".";
}

// Reads the text line by line into the settings; the first line it cannot
// take exactly as written ends the reading with an error.
class Reader {
public:
    Reader(const QString& path, Settings& settings)
        : path_(quotedPath(path)), sections_(sectionsOf(settings))
    {
    }

    void read(std::string_view text)
    {
        if (text.starts_with("\xEF\xBB\xBF"))
            text.remove_prefix(3);
        while (!text.empty()) {
            ++line_;
            const auto end = text.find('\n');
            std::string_view line = text.substr(0, end);
            text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
            if (line.ends_with('\r'))  // written on Windows
                line.remove_suffix(1);
            readLine(line);
        }
    }

    // Whether a key read was a password that is not empty.
    bool holdsSecret() const { return holdsSecret_; }

private:
    // Never quotes the line: it may hold a password.
    [[noreturn]] void fail(const std::string& what) const
    {
        throw SettingsError("The settings file " + path_ + ", line " + std::to_string(line_) + ": " +
                    what);
    }

    std::string label(const Key& key) const
    {
        return "[" + std::string(section_->name) + "] " + std::string(key.name);
    }

    void readLine(std::string_view line)
    {
        for (const char c : line)
            if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F)
                fail("the line holds a control character: remove it.");
        const std::string_view text = trimmed(line);
        if (text.empty() || text.front() == ';' || text.front() == '#')
            return;
        if (text.front() == '[')
            return readSection(text);
        const auto equals = text.find('=');
        const std::string_view name =
            trimmed(text.substr(0, equals == std::string_view::npos ? 0 : equals));
        if (name.empty() || name.find_first_of(blanks) != std::string_view::npos)
            fail(notALine);
        if (section_ == nullptr)
            fail("the key " + quarnel::quoted(name) +
                 " comes before any [Section]: put it under its section.");
        Key& key = find(name);
        if (key.line != 0)
            fail(label(key) + " is given twice (first on line " + std::to_string(key.line) +
                 "): keep one.");
        key.line = line_;
        const std::string value = readValue(key, text.substr(equals + 1));
        std::visit([&](const auto& field) { take(key, field, value); }, key.field);
    }

    void take(const Key&, std::string* target, const std::string& value) const
    {
        *target = value;
    }

    void take(const Key& key, const Number& number, const std::string& value) const
    {
        std::int32_t read = 0;
        if (gamedb::readInteger(value, read) != gamedb::IntegerText::valid || read < 1 ||
            read > number.high)
            fail(label(key) + " must be a whole number of " + std::string(number.unit) +
                 " from 1 to " + std::to_string(number.high) + ", not " +
                 quarnel::quoted(value) + ".");
        *number.value = read;
    }

    void take(const Key& key, const ProtocolName& protocol, const std::string& value) const
    {
        if (!gamedb::findProtocol(value))
            fail(label(key) + " must be one of " + gamedb::protocolList() + ", not " +
                 quarnel::quoted(value) + ".");
        *protocol.value = value;
    }

    // Checked as a server protocol takes it, whichever protocol runs; the
    // protocol's own rule follows once it is known.
    void take(const Key& key, const HostText& host, const std::string& value) const
    {
        if (const std::optional<std::string> refusal =
                gamedb::hostNameRefusal(value, gamedb::HostRule::portOrSocket, label(key)))
            fail(*refusal);
        *host.value = value;
        *host.given = true;
    }

    void take(const Key& key, const SocketPath& socket, const std::string& value) const
    {
        if (!value.empty() && !gamedb::isUsableSocketPath(value))
            fail(label(key) + " must be the absolute path of the server's socket, of at most " +
                 std::to_string(gamedb::maxSocketPathBytes) + " bytes (as in "
                 "/run/mysqld/mysqld.sock), not " + quarnel::quoted(value) + ".");
        *socket.value = value;
    }

    void take(const Key&, const Secret& secret, const std::string& value)
    {
        *secret.value = value;
        holdsSecret_ = holdsSecret_ || !value.empty();
    }

    void readSection(std::string_view text)
    {
        const auto close = text.find(']');
        const std::string_view rest =
            close == std::string_view::npos ? "" : trimmed(text.substr(close + 1));
        if (close == std::string_view::npos ||
            !(rest.empty() || rest.front() == ';' || rest.front() == '#'))
            fail(notALine);
        const std::string_view name = trimmed(text.substr(1, close - 1));
        for (Section& section : sections_)
            if (sameName(section.name, name)) {
                section_ = &section;
                return;
            }
        std::string known;
        for (const Section& section : sections_)
            known += (known.empty() ? "[" : ", [") + std::string(section.name) + "]";
        fail("unknown section " + quarnel::quoted(name) + ": the sections are " + known + ".");
    }

    Key& find(std::string_view name)
    {
        for (Key& key : section_->keys)
            if (sameName(key.name, name))
                return key;
        std::string known;
        for (const Key& key : section_->keys)
            known += (known.empty() ? "" : ", ") + std::string(key.name);
        fail("unknown key " + quarnel::quoted(name) + " in [" + std::string(section_->name) +
             "]: its keys are " + known + ".");
    }

    // The text after '=': as written, or everything inside double quotes
    // with \\ and \" for a backslash and a quote. Unquoted, a ';' or '#'
    // is refused rather than guessed at: "Password=pa;ss" may mean a
    // password with a ';' or one followed by a comment, as INI readers
    // differ, and either guess would log in with a password nobody wrote.
    std::string readValue(const Key& key, std::string_view text) const
    {
        text = trimmed(text);
        if (!text.starts_with('"')) {
            if (const auto mark = text.find_first_of(";#"); mark != std::string_view::npos)
                fail("the value of " + label(key) + " holds '" + text[mark] +
                     "' outside double quotes: write the whole value in double quotes (" +
                     std::string(key.name) + "=\"...\"), and a comment on a line of its own.");
            if (text.find('"') != std::string_view::npos)
                fail("the value of " + label(key) + " holds a double quote: write the whole "
                     "value in double quotes, with \\\" for a double quote inside.");
            return std::string(text);
        }
        std::string value;
        for (std::size_t i = 1; i < text.size(); ++i) {
            const char c = text[i];
            if (c == '"') {
                const std::string_view rest = trimmed(text.substr(i + 1));
                if (!rest.empty() && rest.front() != ';' && rest.front() != '#')
                    fail("the value of " + label(key) + " has text after its closing double "
                         "quote: write the whole value in double quotes.");
                return value;
            }
            if (c == '\\') {
                if (i + 1 == text.size() || (text[i + 1] != '\\' && text[i + 1] != '"'))
                    fail("in the value of " + label(key) + ", a backslash inside double quotes "
                         "must be written \\\\ (and a double quote \\\").");
                ++i;
            }
            value += text[i];
        }
        fail("the value of " + label(key) + " has no closing double quote on its line: close "
             "it (a value cannot span lines).");
    }

    std::string path_;
    std::vector<Section> sections_;
    Section* section_ = nullptr;
    int line_ = 0;
    bool holdsSecret_ = false;
};

}  // namespace

const ConnectionSettings& accountOf(const Settings& settings, gamedb::Family family)
{
    return family == gamedb::Family::eventLog ? settings.eventLog : settings.hitTable;
}

gamedb::ValueSources valueSources(const Settings& settings, gamedb::Family family)
{
    const std::string_view account =
        family == gamedb::Family::eventLog ? eventLogSection : hitTableSection;
    return {settings.hostField, settings.source, std::string(account),
            std::string(embeddedSection), std::string(networkSection)};
}

std::string defaultSettingsFile()
{
    return (QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
            "/Quarnel/Quarnel.conf")
        .toStdString();
}

Settings loadSettings(const std::string& file, MissingFile missing)
{
    const QString path = QString::fromStdString(file);
    Settings settings;
    settings.embeddedDataDir =
        (QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
         "/Quarnel/mysqld")
            .toStdString();
    if (const std::optional<FileText> file = readFile(path, missing)) {
        Reader reader(path, settings);
        reader.read(file->text);
        settings.source = path.toStdString();
        if (file->readableByOthers && reader.holdsSecret())
            settings.warning = exposedPasswordWarning(path, file->permissions);
    }
    return settings;
}

}  // namespace quarnel
