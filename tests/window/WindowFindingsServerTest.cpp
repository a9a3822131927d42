// The window's sensor map and Save… after a real run on a sample database:
// the MariaDB test server's event log (QUARNEL_TEST_SERVER_DIR), or the
// sample hit table through the embedded Firebird engine
// (QUARNEL_TEST_HIT_TABLE). What Save writes as text, JSON and CSV is byte
// for byte what quarnel-report prints with --digest or --format for the
// same run, and every cell of the map says what that JSON says of its
// sensor.

#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QMap>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>

#include "FindingsTestSupport.h"
#include "run/Settings.h"
#include "support/TestPasswords.h"
#include "support/TestServer.h"
#include "window/MainWindow.h"

namespace quarnel::testing {

class WindowFindingsServerTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    QString settingsFile_;
    QString protocol_;

    QByteArray headlessReport(int threshold, const QString& format) const
    {
        QStringList arguments = {"--protocol", protocol_, "--host", "localhost", "--threshold",
                                 QString::number(threshold), "--settings", settingsFile_,
                                 "--format", format};
        // A text report saved holds the digest.
        if (format == QLatin1String("text"))
            arguments << "--digest";
        QProcess report;
        report.start(QStringLiteral(QUARNEL_REPORT_BINARY), arguments);
        if (!report.waitForFinished(-1) || report.exitCode() != 0)
            qFatal("quarnel-report failed: %s", report.readAllStandardError().constData());
        // The window reads no newest game: its document says none.
        static const QRegularExpression newest(R"(\n  "newest_game": \{[^\n]*\},\n)");
        return QString::fromUtf8(report.readAllStandardOutput())
            .replace(newest, "\n  \"newest_game\": null,\n")
            .toUtf8();
    }

    static SensorState stateOf(const QJsonObject& pack, const QJsonObject& sensor)
    {
        if (pack["total"].toInteger() <= 0)
            return SensorState::noGames;
        if (sensor["dead"].toBool())
            return SensorState::dead;
        if (sensor["weak"].toBool())
            return SensorState::weak;
        // An unusual silence for this one sensor, not yet dead.
        if (!sensor["silence_chance"].isNull() && sensor["silence_chance"].toDouble() < 0.001)
            return SensorState::silent;
        return SensorState::fine;
    }

    // The number a cell shows after its mark, as the document has it: the
    // day a faded sensor fell, the share of a weak one (its digits as the
    // locale writes them), or the games since the last hit.
    static QString numberOf(SensorState state, const QJsonObject& sensor)
    {
        if (state != SensorState::weak)
            return QString::number(sensor["silent_games"].toInt());
        if (sensor["faded"].isObject())
            return sensor["faded"].toObject()["since"].toString();
        return QLocale().toString(sensor["share"].toDouble() * 100, 'f', 1) + " %";
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        settingsFile_ = dir_.filePath("findings.conf");
        QFile out(settingsFile_);
        QVERIFY(out.open(QIODevice::WriteOnly));
        const QByteArray hitTable = qgetenv("QUARNEL_TEST_HIT_TABLE");
        if (!hitTable.isEmpty()) {
            protocol_ = QStringLiteral("firebirdd-2.0");
            out.write("[HitTableSettings]\nDatabase=" + hitTable + "\nUser=SYSDBA\nPassword=demo\n");
        } else {
            QVERIFY2(useTestServer(), "neither QUARNEL_TEST_HIT_TABLE nor QUARNEL_TEST_SERVER_DIR "
                                      "names a sample database");
            protocol_ = QStringLiteral("mysql");
            out.write(QByteArray("[EventLogSettings]\nDatabase=vx_system\nUser=root\nPassword=") +
                      testing::mariaDbPassword + "\n");
        }
        // Low enough for the samples to have dead sensors beside silent ones;
        // a limit of weak sensors of the settings', which the window follows.
        out.write("[Findings]\nDeadAfter=2\nWeakBelow=70\n");
    }

    void mapAndSaveMatchTheHeadlessReport_data()
    {
        QTest::addColumn<int>("threshold");
        QTest::newRow("30") << 30;
        QTest::newRow("1") << 1;
    }

    void mapAndSaveMatchTheHeadlessReport()
    {
        QFETCH(int, threshold);
        MainWindow form(loadSettings(settingsFile_.toStdString()));
        auto& protocol = control<QComboBox>(form, "protocolBox");
        protocol.setCurrentIndex(protocol.findText(protocol_));
        control<QSpinBox>(form, "thresholdField").setValue(threshold);
        clickGo(form);

        // The embedded engine of one process locks out the other's: the
        // headless runs come after the window's run has let go of the file.
        QTemporaryDir saved;
        for (const auto& [filter, format] :
             {std::pair{"Text (*.txt)", "text"}, {"JSON (*.json)", "json"}, {"CSV (*.csv)", "csv"}}) {
            const QString path = saved.filePath(QStringLiteral("run.") + (format == QLatin1String("text") ? "txt" : format));
            const std::optional<QByteArray> document = save(form, filter, path, path);
            QVERIFY2(document, format);
            QCOMPARE(*document, headlessReport(threshold, format));
            if (format == QLatin1String("text"))
                QVERIFY(QString::fromUtf8(*document).startsWith(
                    control<QPlainTextEdit>(form, "outputPane").toPlainText() +
                    "\nPeriod: all games; "));
        }

        QFile json(saved.filePath("run.json"));
        QVERIFY(json.open(QIODevice::ReadOnly));
        const QJsonObject document = QJsonDocument::fromJson(json.readAll()).object();
        QCOMPARE(document["complete"].toBool(), true);
        QCOMPARE(document["dead_after"].toInt(), 2);
        const QJsonArray packs = document["packs"].toArray();
        QVERIFY(!packs.isEmpty());
        SensorMap& map = sensorMap(form);
        const SensorMapModel& model = map.model();
        QCOMPARE(model.rowCount(), packs.size());
        QMap<SensorState, int> states;
        int sensorCount = 0;
        for (int row = 0; row < packs.size(); ++row) {
            const QJsonObject pack = packs[row].toObject();
            QCOMPARE(model.index(row, 0).data().toString(), pack["label"].toString());
            const QJsonArray sensors = pack["sensors"].toArray();
            QCOMPARE(model.columnCount(), sensors.size() + 1);
            for (int column = 0; column < sensors.size(); ++column) {
                const QJsonObject sensor = sensors[column].toObject();
                QCOMPARE(model.headerData(column + 1, Qt::Horizontal).toString(),
                         sensor["zone"].toString());
                const SensorState state = stateOf(pack, sensor);
                ++states[state];
                ++sensorCount;
                const QModelIndex cell = model.index(row, column + 1);
                QCOMPARE(cell.data().toString(),
                         SensorMapModel::stateMark(state) + " " + numberOf(state, sensor));
                QVERIFY(cell.data(Qt::ToolTipRole).toString().startsWith(
                    pack["label"].toString() + ", " + sensor["zone"].toString() + ": "));
            }
        }
        // The headline counts what the document says.
        QCOMPARE(model.headline(), QStringLiteral("%1 dead, %2 weak, %3 silent of %4 sensors · "
                                                  "threshold %5 · dead after 2 games · run complete")
                                       .arg(states[SensorState::dead])
                                       .arg(states[SensorState::weak])
                                       .arg(states[SensorState::silent])
                                       .arg(sensorCount)
                                       .arg(threshold));
        if (threshold == 30)
            QVERIFY(states.contains(SensorState::dead) && states.contains(SensorState::fine));

        // Enter on a pack with lines puts the caret on its first one: the
        // hit table's packs come in another order than their ids.
        map.show();
        int tried = 0;
        for (int row = packs.size() - 1; row >= 0 && tried < 3; --row) {
            const QJsonObject pack = packs[row].toObject();
            const QJsonArray games = pack["no_hit_games"].toArray();
            if (games.isEmpty())
                continue;
            ++tried;
            setCurrentCell(map, row, 1);
            QTest::keyClick(map.findChild<QTableView*>(), Qt::Key_Return);
            const QString line =
                control<QPlainTextEdit>(form, "outputPane").textCursor().block().text();
            const QString head = pack["label"].toString() + QStringLiteral(": game %1 at ")
                                                                 .arg(games[0].toObject()["game"].toInt(), 3);
            QVERIFY2(line.startsWith(head), qPrintable(line + " / " + head));
        }
        QCOMPARE(tried, 3);
    }
};

}  // namespace quarnel::testing

QTEST_MAIN(quarnel::testing::WindowFindingsServerTest)
#include "WindowFindingsServerTest.moc"
