#include "MariaDbEmbedded.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <mutex>
#include <string_view>
#include <vector>

#include "Errors.h"
#include "base/MessageText.h"
#include "base/UniqueFd.h"

namespace quarnel::gamedb {

namespace {

// The process that holds a lock on a file of the data directory, or 0. A
// running server holds them, and so does another program's embedded
// engine; ours would retry for minutes before failing.
pid_t lockHolder(const std::string& path)
{
    const UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.valid())
        return 0;
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    const bool locked = fcntl(file.get(), F_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
    return locked ? (lock.l_pid > 0 ? lock.l_pid : -1) : 0;
}

// Whether process `pid` is a MariaDB or MySQL server, by its name.
bool isDatabaseServer(pid_t pid)
{
    std::string name;
    std::ifstream(("/proc/" + std::to_string(pid) + "/comm").c_str()) >> name;
    return name == "mariadbd" || name == "mysqld";
}

// Where standard error went while an engine's start took descriptor 2:
// process-wide, as the descriptor is.
struct TakenStandardError {
    std::mutex guard;
    UniqueFd saved;
};

TakenStandardError& takenStandardError()
{
    // Never destroyed: destructors of other statics use it at exit.
    static auto* taken = new TakenStandardError;
    return *taken;
}

// Puts descriptor 2 back, once. REQUIRES: taken.guard is held.
void giveBackStandardError(TakenStandardError& taken)
{
    if (!taken.saved.valid())
        return;
    dup2(taken.saved.get(), 2);
    taken.saved.reset();
}

// The embedded engine tells why it cannot start only on standard error. For
// its start, descriptor 2 goes to `file` as well: process-wide, but the
// engine offers no other way. The text is passed on to standard error and
// returned.
template <typename Run>
std::string copyStandardError(const std::string& file, Run run)
{
    std::fflush(stderr);
    const UniqueFd capture(::open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    TakenStandardError& taken = takenStandardError();
    bool copying = false;
    {
        const std::lock_guard lock(taken.guard);
        taken.saved.reset(capture.valid() ? fcntl(2, F_DUPFD_CLOEXEC, 0) : -1);
        if (taken.saved.valid() && dup2(capture.get(), 2) < 0)
            taken.saved.reset();
        copying = taken.saved.valid();
    }
    if (!copying) {
        run();
        return {};
    }
    run();
    std::fflush(stderr);
    {
        const std::lock_guard lock(taken.guard);
        giveBackStandardError(taken);
    }
    std::string text;
    char buffer[4096];
    ssize_t length;
    while ((length = pread(capture.get(), buffer, sizeof buffer,
                           static_cast<off_t>(text.size()))) > 0)
        text.append(buffer, static_cast<std::size_t>(length));
    for (std::size_t written = 0; written < text.size();) {
        const ssize_t n = ::write(2, text.data() + written, text.size() - written);
        if (n <= 0)
            break;
        written += static_cast<std::size_t>(n);
    }
    return text;
}

// The messages of the engine's error lines, 'Got ERROR: "message" errno: N'.
std::vector<std::string> engineErrors(const std::string& text)
{
    static constexpr std::string_view head = "Got ERROR: \"";
    static constexpr std::string_view tail = "\" errno: ";
    std::vector<std::string> errors;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string_view line(text.data() + start, end - start);
        const std::size_t close = line.rfind(tail);
        if (line.starts_with(head) && close != std::string_view::npos && close >= head.size())
            errors.emplace_back(line.substr(head.size(), close - head.size()));
        start = end + 1;
    }
    return errors;
}

}  // namespace

void EmbeddedEngine::start(const std::string& dataDir, const ValueSources& sources)
{
    if (started_) {
        if (dataDir != dataDir_)
            throw UsageError("The embedded engine already runs on the data directory " +
                             quarnel::quoted(dataDir_) + "; restart the program to use " +
                             quarnel::quoted(dataDir) + ".");
        return;
    }
    if (!failure_.empty())
        throw LibraryError(failure_);
    checkDataDir(dataDir, sources);
    temporary_ = std::make_unique<PrivateDirectory>();
    const std::string& temporary = temporary_->path();
    // Read-only wherever the engine allows it; what it still writes goes to
    // the private folder. Automatic repair of MyISAM and Aria tables would
    // rewrite them.
    std::vector<std::string> args = {
        "quarnel",
        "--no-defaults",
        "--datadir=" + dataDir,
        "--innodb-read-only",
        "--tmpdir=" + temporary,
        "--log-ddl-recovery=" + temporary + "/ddl_recovery.log",
        "--myisam-recover-options=OFF",
        "--aria-recover-options=OFF",
        "--innodb-buffer-pool-size=16M",
        "--innodb-log-buffer-size=1M",
        "--log-warnings=0",
    };
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    static const char* groups[] = {"quarnel_embedded", nullptr};
    int status = 0;
    // The engine sets a umask of its own; files the user saves later must
    // get the user's.
    const mode_t userMask = umask(077);
    umask(userMask);
    const std::string messages = copyStandardError(temporary + "/start.log", [&] {
        status = api_.server_init(static_cast<int>(args.size()), argv.data(),
                                  const_cast<char**>(groups));
    });
    umask(userMask);
    // The engine cannot be started a second time in one process, not even
    // after a failed start: remember the failure instead.
    if (status != 0) {
        failure_ = startFailure(dataDir, messages);
        throw LibraryError(failure_);
    }
    dataDir_ = dataDir;
    started_ = true;
}

void EmbeddedEngine::checkDataDir(const std::string& dataDir, const ValueSources& sources) const
{
    const std::string group = settingsGroup(sources.dataDirGroup, sources.settingsFile);
    struct stat info;
    if (dataDir.empty() || stat(dataDir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        throw UsageError("The embedded engine's data directory " + quarnel::quoted(dataDir) +
                         " does not exist: create it, or set DataDir in " + group + ".");
    for (const char* file : {"/ibdata1", "/aria_log_control"}) {
        // The engine would create what is missing, in a folder it must only read.
        if (access((dataDir + file).c_str(), F_OK) != 0)
            throw UsageError("The folder " + quarnel::quoted(dataDir) +
                             " is not the data directory of a MariaDB server: it has no " +
                             (file + 1) + ". Set DataDir in " + group + " to such a directory.");
        const pid_t holder = lockHolder(dataDir + file);
        if (holder == 0)
            continue;
        if (holder > 0 && isDatabaseServer(holder))
            throw UsageError("The data directory " + quarnel::quoted(dataDir) +
                             " is in use by a running database server (process " +
                             std::to_string(holder) +
                             "): stop that server, or connect to it with the protocol "
                             "\"mysql\".");
        throw UsageError("The data directory " + quarnel::quoted(dataDir) +
                         " is open in another program, perhaps another Quarnel" +
                         (holder > 0 ? " (process " + std::to_string(holder) + ")" : "") +
                         ", and the embedded engine can read it in only one program at a "
                         "time. A program keeps it open until it ends, also between runs: "
                         "end that program and try again.");
    }
}

std::string EmbeddedEngine::startFailure(const std::string& dataDir,
                                         const std::string& engineText) const
{
    const std::vector<std::string> errors = engineErrors(engineText);
    for (const auto& error : errors) {
        // InnoDB refuses to recover or upgrade its files when read-only.
        if (error.find("InnoDB") != std::string::npos &&
            error.find("Read only transaction") != std::string::npos) {
            std::string version = api_.client_info();
            version = version.substr(0, version.find('-'));
            return "The embedded MariaDB engine cannot open the data directory " +
                   quarnel::quoted(dataDir) +
                   " read-only: its InnoDB files need crash recovery (its server was not "
                   "stopped cleanly, or it was copied while the server ran) or an upgrade. "
                   "Start a MariaDB server " +
                   version +
                   " on it once so that it recovers, stop that server cleanly, then restart "
                   "this program.";
        }
    }
    return "The embedded MariaDB engine could not start on the data directory " +
           quarnel::quoted(dataDir) + ": " +
           (errors.empty() ? std::string("it gave no reason") : quarnel::quoted(errors.front(), 240)) +
           ". Restart the program after fixing the cause.";
}

void giveBackStandardErrorNow() noexcept
{
    TakenStandardError& taken = takenStandardError();
    const std::lock_guard lock(taken.guard);
    std::fflush(stderr);
    giveBackStandardError(taken);
}

}  // namespace quarnel::gamedb
