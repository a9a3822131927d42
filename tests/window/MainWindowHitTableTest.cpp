// The window on the sample hit table through the embedded Firebird engine:
// its pane holds exactly what the headless quarnel-report prints for the
// same file and settings, run after run. The client library installs
// handlers for SIGINT and SIGTERM at its first attach: after such a run the
// window still ends on SIGINT, SIGTERM and SIGHUP as by default, leaving in
// the engine's lock folder no more than a whole run of quarnel-report does,
// and quarnel-report still takes them as its own.

#include <QComboBox>
#include <QDir>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <chrono>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "MainWindowTestSupport.h"
#include "run/Settings.h"
#include "window/MainWindow.h"

namespace quarnel::testing {

class MainWindowHitTableTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    QString settingsFile_;

    // `lockFolder`, unless empty, is the engine's lock folder for this run.
    static QString headlessReport(const QString& settingsFile, int threshold,
                                  const QString& lockFolder = QString())
    {
        QProcess report;
        if (!lockFolder.isEmpty()) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("FIREBIRD_LOCK"), lockFolder);
            report.setProcessEnvironment(environment);
        }
        report.start(QStringLiteral(QUARNEL_REPORT_BINARY),
                     {"--protocol", "firebirdd-2.0", "--threshold", QString::number(threshold),
                      "--settings", settingsFile});
        if (!report.waitForFinished(-1) || report.exitCode() != 0)
            qFatal("quarnel-report failed: %s", report.readAllStandardError().constData());
        return QString::fromUtf8(report.readAllStandardOutput());
    }

    // A program with its standard output, or its standard error, on a pipe
    // of ours; the other goes where ours goes.
    struct Child {
        pid_t pid = -1;
        int pipe = -1;
    };
    // `lockFolder`, unless empty, is the engine's lock folder for the child.
    static Child start(std::vector<std::string> args, int piped,
                       const std::string& lockFolder = std::string())
    {
        int ends[2];
        if (::pipe(ends) != 0)
            qFatal("no pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[1], piped);
        posix_spawn_file_actions_addclose(&actions, ends[0]);
        posix_spawn_file_actions_addclose(&actions, ends[1]);
        std::vector<char*> argv;
        for (auto& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        std::vector<std::string> entries;
        for (char** entry = environ; *entry; ++entry) {
            if (lockFolder.empty() || !std::string_view(*entry).starts_with("FIREBIRD_LOCK="))
                entries.emplace_back(*entry);
        }
        if (!lockFolder.empty())
            entries.push_back("FIREBIRD_LOCK=" + lockFolder);
        std::vector<char*> envp;
        for (auto& entry : entries)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        Child child;
        if (posix_spawn(&child.pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
            qFatal("cannot start %s", argv[0]);
        posix_spawn_file_actions_destroy(&actions);
        ::close(ends[1]);
        child.pipe = ends[0];
        return child;
    }
    // What `fd` gives up to and with `marker`, or up to its end.
    static std::string readUntil(int fd, const std::string& marker)
    {
        std::string text;
        char c;
        while (text.find(marker) == std::string::npos && ::read(fd, &c, 1) == 1)
            text += c;
        return text;
    }
    // The child's wait status; a child that does not end within two minutes
    // (it waits for nothing) is killed and reported as -1.
    static int ended(pid_t pid)
    {
        for (int i = 0; i < 1200; ++i) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid)
                return status;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return -1;
    }

private slots:
    void initTestCase()
    {
        const QByteArray database = qgetenv("QUARNEL_TEST_HIT_TABLE");
        QVERIFY2(!database.isEmpty() && QFile::exists(QString::fromLocal8Bit(database)),
                 "QUARNEL_TEST_HIT_TABLE names no sample hit-table database");
        QVERIFY(dir_.isValid());
        settingsFile_ = dir_.filePath("hit-table.conf");
        QFile out(settingsFile_);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("[HitTableSettings]\nDatabase=" + database + "\nUser=SYSDBA\nPassword=demo\n");
    }

    void paneEqualsTheHeadlessReport()
    {
        MainWindow form(loadSettings(settingsFile_.toStdString()));
        auto& protocol = *form.findChild<QComboBox*>("protocolBox");
        protocol.setCurrentIndex(protocol.findText("firebirdd-2.0"));
        QCOMPARE(protocol.currentText(), QStringLiteral("firebirdd-2.0"));
        auto& threshold = *form.findChild<QSpinBox*>("thresholdField");
        QString expected;
        // Each headless run opens the file after the window's run has let
        // go of it: the engine of one process locks out the other's.
        for (const int value : {30, 1, 30}) {
            threshold.setValue(value);
            clickGo(form);
            expected += headlessReport(settingsFile_, value);
        }
        QVERIFY(expected.contains("hits on the whole pack, but no hits on the laser."));
        QVERIFY(expected.contains(" Pack                Chest    Back    Left   Right   Laser"));
        QCOMPARE(form.findChild<QPlainTextEdit*>("outputPane")->toPlainText(), expected);
    }

    void signalEndsTheWindowAfterAFirebirdRun_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGHUP") << SIGHUP;
    }

    // Ended by the signal itself, as a shell shows with 130, 143 or 129;
    // the engine's files in the lock folder go as after a whole headless run
    // (the engine leaves a fb_trace_XXXXXX in it for every process that ends
    // without shutting it down).
    void signalEndsTheWindowAfterAFirebirdRun()
    {
        QFETCH(int, signal);
        const QTemporaryDir headlessLock;
        const QTemporaryDir windowLock;
        QVERIFY(headlessLock.isValid() && windowLock.isValid());
        headlessReport(settingsFile_, 30, headlessLock.path());
        const QStringList afterAWholeRun = QDir(headlessLock.path()).entryList(QDir::Files);

        Child window = start({QUARNEL_SIGNAL_PROGRAM, settingsFile_.toStdString(), "firebirdd-2.0"},
                             STDOUT_FILENO, windowLock.path().toStdString());
        const std::string said = readUntil(window.pipe, "\n");
        ::close(window.pipe);
        QCOMPARE(said, std::string("ready\n"));
        kill(window.pid, signal);
        const int status = ended(window.pid);
        QVERIFY2(WIFSIGNALED(status), qPrintable(QString::number(status, 16)));
        QCOMPARE(WTERMSIG(status), signal);
        QCOMPARE(QDir(windowLock.path()).entryList(QDir::Files), afterAWholeRun);
    }

    // quarnel-report keeps its signals once the library has attached: the
    // first Ctrl-C asks for a stop, SIGTERM then ends the run at once.
    void reportTakesItsSignalsAfterTheAttach()
    {
        // Standard output is a pipe nobody reads: the run waits in a write,
        // well after its attach, with whole lines still to come.
        int output[2];
        QVERIFY(::pipe(output) == 0);
        const int saved = dup(STDOUT_FILENO);
        dup2(output[1], STDOUT_FILENO);
        Child report = start({QUARNEL_REPORT_BINARY, "--protocol", "firebirdd-2.0", "--threshold",
                              "1", "--settings", settingsFile_.toStdString()},
                             STDERR_FILENO);
        dup2(saved, STDOUT_FILENO);
        ::close(saved);
        ::close(output[1]);
        // The first block of lines is written once the attach is done.
        char first;
        QCOMPARE(::read(output[0], &first, 1), 1);
        kill(report.pid, SIGINT);
        const std::string said = readUntil(report.pipe, "Ctrl-C again to stop now.");
        QVERIFY2(said.find("quarnel-report: stopping after the ") != std::string::npos, said.c_str());
        kill(report.pid, SIGTERM);
        std::string rest;
        char buffer[65536];
        for (ssize_t n; (n = ::read(output[0], buffer, sizeof buffer)) > 0;)
            rest.append(buffer, static_cast<std::size_t>(n));
        ::close(output[0]);
        ::close(report.pipe);
        const int status = ended(report.pid);
        QVERIFY2(WIFEXITED(status), qPrintable(QString::number(status, 16)));
        QCOMPARE(WEXITSTATUS(status), 130);
        QVERIFY(rest.find("\n Pack ") != std::string::npos);
    }
};

}  // namespace quarnel::testing

QTEST_MAIN(quarnel::testing::MainWindowHitTableTest)
#include "MainWindowHitTableTest.moc"
