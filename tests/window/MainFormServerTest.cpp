// The window against the private MariaDB test server with the sample arena:
// its pane holds exactly what the headless quarnel-report prints for the
// same database and settings, run after run; a refused login shows the
// error box and adds no line.

#include <QComboBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include "WindowTestSupport.h"
#include "app/MainForm.h"
#include "app/Settings.h"
#include "support/TestServer.h"

namespace quarnel::testing {

class MainFormServerTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;

    // Returns the path of a settings file in the temporary directory. The QFile is closed, and so
    // flushed, when the function returns, before a caller loads it.
    QString writeSettings(const QString& name, const QString& password)
    {
        const QString file = dir_.filePath(name);
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(file));
        out.write("[EventLogSettings]\nDatabase=vx_system\nUser=root\nPassword=" +
                  password.toUtf8() + "\n");
        return file;
    }

    // Runs the report program to its end and returns its output, the reference for the pane. The
    // wait has no time limit, and a nonzero exit code aborts the whole test program.
    static QString headlessReport(const QString& settingsFile, int threshold)
    {
        QProcess report;
        report.start(QStringLiteral(QUARNEL_REPORT_BINARY),
                     {"--protocol", "mysql", "--host", "localhost", "--threshold",
                      QString::number(threshold), "--settings", settingsFile});
        if (!report.waitForFinished(-1) || report.exitCode() != 0)
            qFatal("quarnel-report failed: %s", report.readAllStandardError().constData());
        return QString::fromUtf8(report.readAllStandardOutput());
    }

private slots:
    void initTestCase()
    {
        // A failure here makes Qt Test skip the test functions, so none runs without a server.
        QVERIFY2(useTestServer(), "QUARNEL_TEST_SERVER_DIR names no running test server");
        QVERIFY(dir_.isValid());
    }

    void paneEqualsTheHeadlessReport()
    {
        const QString settingsFile = writeSettings("good.conf", "tulipcar");
        TForm1 form(loadSettings(settingsFile));
        auto& threshold = *form.findChild<QSpinBox*>("Threshold");
        QString expected;
        // Going back to 30 after 1 shows that a run keeps nothing of the previous threshold. The
        // pane accumulates, so expected grows in the same order.
        for (const int value : {30, 1, 30}) {
            threshold.setValue(value);
            QTest::mouseClick(form.findChild<QPushButton*>("btnGo"), Qt::LeftButton);
            expected += headlessReport(settingsFile, value);
        }
        // Without this, two empty texts would compare as equal.
        QVERIFY(expected.contains("hits on the whole pack, but no hits on the"));
        QCOMPARE(form.findChild<QPlainTextEdit*>("Memo1")->toPlainText(), expected);
    }

    void refusedLoginShowsTheErrorBoxAndNoLine()
    {
        TForm1 form(loadSettings(writeSettings("bad.conf", "wrong")));
        // Must exist before the click: the error box is modal and would otherwise hold up the
        // test.
        ModalBoxCloser closer;
        QTest::mouseClick(form.findChild<QPushButton*>("btnGo"), Qt::LeftButton);
        QCOMPARE(closer.boxes.size(), std::size_t(1));
        QCOMPARE(closer.boxes[0].icon, QMessageBox::Critical);
        QVERIFY2(closer.boxes[0].text.contains("root"), qPrintable(closer.boxes[0].text));
        // The message names the user, root, but must not reveal the password, which is "wrong"
        // here.
        QVERIFY(!closer.boxes[0].text.contains("wrong"));
        QCOMPARE(form.findChild<QPlainTextEdit*>("Memo1")->toPlainText(), QString());
        // Go is enabled again after the failure, so the operator can retry.
        QVERIFY(form.findChild<QPushButton*>("btnGo")->isEnabled());
    }
};

}  // namespace quarnel::testing

QTEST_MAIN(quarnel::testing::MainFormServerTest)
#include "MainFormServerTest.moc"
