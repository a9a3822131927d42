// The window on the sample hit table through the embedded Firebird engine:
// its pane holds exactly what the headless quarnel-report prints for the
// same file and settings, run after run.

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

namespace quarnel::testing {

class MainFormHitTableTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    QString settingsFile_;

    static QString headlessReport(const QString& settingsFile, int threshold)
    {
        QProcess report;
        report.start(QStringLiteral(QUARNEL_REPORT_BINARY),
                     {"--protocol", "firebirdd-2.0", "--threshold", QString::number(threshold),
                      "--settings", settingsFile});
        if (!report.waitForFinished(-1) || report.exitCode() != 0)
            qFatal("quarnel-report failed: %s", report.readAllStandardError().constData());
        return QString::fromUtf8(report.readAllStandardOutput());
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
        TForm1 form(loadSettings(settingsFile_));
        auto& protocol = *form.findChild<QComboBox*>("Protocol");
        protocol.setCurrentIndex(protocol.findText("firebirdd-2.0"));
        QCOMPARE(protocol.currentText(), QStringLiteral("firebirdd-2.0"));
        auto& threshold = *form.findChild<QSpinBox*>("Threshold");
        QString expected;
        // Each headless run opens the file after the window's run has let
        // go of it: the engine of one process locks out the other's.
        for (const int value : {30, 1, 30}) {
            threshold.setValue(value);
            QTest::mouseClick(form.findChild<QPushButton*>("btnGo"), Qt::LeftButton);
            expected += headlessReport(settingsFile_, value);
        }
        QVERIFY(expected.contains("hits on the whole pack, but no hits on the laser."));
        QVERIFY(expected.contains(" Pack                Chest    Back    Left   Right   Laser"));
        QCOMPARE(form.findChild<QPlainTextEdit*>("Memo1")->toPlainText(), expected);
    }
};

}  // namespace quarnel::testing

QTEST_MAIN(quarnel::testing::MainFormHitTableTest)
#include "MainFormHitTableTest.moc"
