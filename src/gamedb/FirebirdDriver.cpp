// Driver over the Firebird client library. One library serves both the
// network protocols (provider Remote, or Loopback for the local server) and
// the embedded engine (provider Engine12); the providers are always named,
// so a network protocol never opens a file in-process.
//
// Every attachment only reads: its transactions are read-only, and it asks
// the engine (in-process, or the server on its behalf) to leave the
// database's housekeeping alone: no garbage collection, and so no sweep
// started from it. Only the header and transaction inventory pages change.

#include <ibase.h>
#include <locale.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ClientLibraries.h"
#include "Errors.h"
#include "FirebirdAttachment.h"
#include "FirebirdLibrary.h"
#include "FirebirdLockFolder.h"
#include "FirebirdValues.h"
#include "TextValues.h"
#include "base/MessageText.h"

namespace quarnel::gamedb {

namespace {

class FirebirdCursor final : public Cursor {
public:
    FirebirdCursor(std::shared_ptr<FirebirdAttachment> attachment, const std::string& sql)
        : attachment_(std::move(attachment))
    {
        query_ = attachment_->openQuery(sql, sqldaStorage_, sqlda_);
        const int count = sqlda_->sqld;
        columns_.reserve(count);
        std::size_t size = 0;
        for (int i = 0; i < count; ++i) {
            XSQLVAR& var = sqlda_->sqlvar[i];
            const short type = static_cast<short>(var.sqltype & ~1);
            columns_.push_back({&var, type, std::string(var.aliasname, var.aliasname_length)});
            size += (type == SQL_VARYING ? var.sqllen + 2 : var.sqllen) + alignof(std::max_align_t);
        }
        // Every column gets a buffer and a null indicator of its own: without
        // one a NULL reads as 0, or as 17 November 1858.
        data_.assign(size / sizeof(std::max_align_t) + 1, {});
        nulls_.assign(count, 0);
        texts_.resize(count);
        char* next = reinterpret_cast<char*>(data_.data());
        for (int i = 0; i < count; ++i) {
            XSQLVAR& var = *columns_[i].var;
            var.sqldata = next;
            var.sqlind = &nulls_[i];
            var.sqltype |= 1;
            const std::size_t length = columns_[i].type == SQL_VARYING ? var.sqllen + 2 : var.sqllen;
            next += (length + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) *
                    alignof(std::max_align_t);
        }
    }
    ~FirebirdCursor() override { attachment_->closeQuery(query_); }

    int columnCount() const override { return static_cast<int>(columns_.size()); }
    std::string_view columnName(int column) const override { return columns_[column].name; }

    bool fetch() override { return attachment_->fetch(sqlda_); }

    std::int32_t integer(int column) const override
    {
        const Column& c = columns_[column];
        if (nulls_[column] < 0)
            return 0;
        std::int32_t value = 0;
        const IntegerText status = readFirebirdInteger(*c.var, c.type, value);
        if (status != IntegerText::valid) [[unlikely]]
            cannotReadInteger(status, displayValue(*c.var, c.type), c.name);
        return value;
    }

    std::string_view text(int column) const override
    {
        const Column& c = columns_[column];
        if (nulls_[column] < 0)
            return {};
        if (c.type == SQL_TEXT) {
            // CHAR comes padded to its length in bytes.
            std::string_view value(c.var->sqldata, static_cast<std::size_t>(c.var->sqllen));
            return value.substr(0, value.find_last_not_of(' ') + 1);
        }
        if (c.type == SQL_VARYING)
            return {c.var->sqldata + 2, *reinterpret_cast<const unsigned short*>(c.var->sqldata)};
        texts_[column] = displayValue(*c.var, c.type);
        return texts_[column];
    }

    bool isNull(int column) const override { return nulls_[column] < 0; }

    DateTime dateTime(int column) const override
    {
        const Column& c = columns_[column];
        if (nulls_[column] < 0)
            return DateTime::dayZero();
        if (c.type == SQL_TIMESTAMP) {
            const auto& value = *reinterpret_cast<const ISC_TIMESTAMP*>(c.var->sqldata);
            return fromFirebirdDays(value.timestamp_date, value.timestamp_time);
        }
        if (c.type == SQL_TYPE_DATE)
            return fromFirebirdDays(*reinterpret_cast<const ISC_DATE*>(c.var->sqldata), 0);
        cannotRead(displayValue(*c.var, c.type), c.name, "a date-time");
    }

private:
    struct Column {
        XSQLVAR* var;
        short type;  // without the nullable bit
        std::string name;
    };

    std::shared_ptr<FirebirdAttachment> attachment_;
    unsigned query_ = 0;
    std::vector<std::max_align_t> sqldaStorage_;
    XSQLDA* sqlda_ = nullptr;
    std::vector<Column> columns_;
    std::vector<std::max_align_t> data_;
    std::vector<short> nulls_;
    // text() of a column that is not text.
    mutable std::vector<std::string> texts_;
};

class FirebirdSession final : public Session {
public:
    explicit FirebirdSession(std::shared_ptr<FirebirdAttachment> attachment)
        : attachment_(std::move(attachment))
    {
    }

    std::unique_ptr<Cursor> openCursor(const std::string& sql) override
    {
        return std::make_unique<FirebirdCursor>(attachment_, sql);
    }

    void interrupt() noexcept override { attachment_->interrupt(); }

private:
    std::shared_ptr<FirebirdAttachment> attachment_;
};

// The attach's file name travels with a 16-bit signed length.
constexpr std::size_t maxTargetBytes = 32767;

// The parameter block of an attach: tags with one-byte lengths.
class ParameterBlock {
public:
    explicit ParameterBlock(std::string hint) : hint_(std::move(hint)) {}

    void flag(char tag)
    {
        bytes_.push_back(tag);
        bytes_.push_back(0);
    }
    void text(char tag, const std::string& value, const char* what)
    {
        if (value.size() > 255)
            throw UsageError(std::string("The ") + what + " is " + std::to_string(value.size()) +
                             " bytes long, more than the 255 that Firebird's connection "
                             "settings can carry: shorten it in " + hint_ + ".");
        bytes_.push_back(tag);
        bytes_.push_back(static_cast<char>(value.size()));
        bytes_.insert(bytes_.end(), value.begin(), value.end());
    }
    void number(char tag, std::int32_t value)
    {
        bytes_.push_back(tag);
        bytes_.push_back(4);
        for (int shift = 0; shift < 32; shift += 8)
            bytes_.push_back(static_cast<char>(value >> shift));
    }
    const std::vector<char>& bytes() const { return bytes_; }

private:
    std::string hint_;
    std::vector<char> bytes_ = {isc_dpb_version1};
};

// Where messages send the user to change Database, User and Password.
std::string settingsHint(const ConnectionParams& params)
{
    const ValueSources& sources = params.sources;
    return "the [" + sources.accountGroup + "] group of " +
           (sources.settingsFile.empty() ? std::string("the settings file")
                                         : sources.settingsFile);
}

class FirebirdDriver final : public Driver {
public:
    FirebirdDriver(const FirebirdApi& api, bool embedded) : api_(api), embedded_(embedded) {}

    std::unique_ptr<Session> connect(const ConnectionParams& params,
                                     ConnectInterrupt& interrupt) override
    {
        const std::string hint = settingsHint(params);
        const std::string engine = embedded_ ? " in the embedded Firebird engine" : "";
        if (embedded_ && isWindowsPath(params.database))
            throw DatabaseError("Cannot open the database " + quarnel::quoted(params.database) + engine +
                                    ": that is the game system's path on its own Windows "
                                    "machine. Set Database in " + hint +
                                    " to the path of the database file on this machine.",
                                0);
        std::string target = params.database;
        if (!embedded_ && !params.hostName.empty())
            target = params.hostName + ":" + params.database;
        if (params.database.find('\0') != std::string::npos)
            throw UsageError("The Database value " + quarnel::quoted(params.database) +
                             " contains a NUL byte, which no file name can: set Database in " +
                             hint + ".");
        if (target.size() > maxTargetBytes)
            throw UsageError("The Database value is " + std::to_string(params.database.size()) +
                             " bytes long, more than the " + std::to_string(maxTargetBytes) +
                             " that Firebird's attach can carry: set Database in " + hint +
                             " to the database file's path.");

        ParameterBlock dpb(hint);
        dpb.text(isc_dpb_user_name, params.user, "user name");
        dpb.text(isc_dpb_password, params.password, "password");
        // The program's strings are UTF-8 whatever the locale; without this
        // the library would convert them from the locale's character set.
        dpb.flag(isc_dpb_utf8_filename);
        // Only reads: no garbage collection, which also keeps a sweep from
        // starting on this attachment's account.
        dpb.flag(isc_dpb_no_garbage_collect);
        if (embedded_) {
            readyFirebirdLockFolder();
            dpb.text(isc_dpb_config, "Providers=Engine12", "configuration");
        } else {
            // The empty host is the local server, reached over loopback.
            dpb.text(isc_dpb_config,
                     params.hostName.empty() ? "Providers=Remote,Loopback" : "Providers=Remote",
                     "configuration");
            // The library's own bound is a spare: the watchdog's, which also
            // covers a host that drops the connection's packets, comes first.
            dpb.number(isc_dpb_connect_timeout, std::max(1, params.connectTimeout) + 2);
        }
        auto attachment = std::make_shared<FirebirdAttachment>(api_, params, embedded_, hint);
        {
            // The library turns UTF-8 names into the character set of the
            // calling thread's locale before it opens a file: make that UTF-8
            // for the attach, whatever the user's locale.
            const UnicodeLocale unicode;
            attachment->attach(target, dpb.bytes(), interrupt);
        }
        return std::make_unique<FirebirdSession>(std::move(attachment));
    }

private:
    // The calling thread's locale is C.UTF-8 while one lives.
    class UnicodeLocale {
    public:
        UnicodeLocale()
            : locale_(newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0))),
              previous_(locale_ ? uselocale(locale_) : locale_t(0))
        {
        }
        ~UnicodeLocale()
        {
            if (locale_) {
                uselocale(previous_);
                freelocale(locale_);
            }
        }
        UnicodeLocale(const UnicodeLocale&) = delete;
        UnicodeLocale& operator=(const UnicodeLocale&) = delete;

    private:
        locale_t locale_;
        locale_t previous_;
    };

    const FirebirdApi& api_;
    bool embedded_;
};

}  // namespace

std::shared_ptr<Driver> loadFirebirdDriver(bool embedded)
{
    static std::mutex guard;
    static std::shared_ptr<Driver> drivers[2];
    const std::lock_guard lock(guard);
    auto& driver = drivers[embedded ? 1 : 0];
    if (!driver)
        driver = std::make_shared<FirebirdDriver>(loadFirebirdLibrary(), embedded);
    return driver;
}

}  // namespace quarnel::gamedb
