// The window's database thread: a task that throws hands its error to the
// caller that waits for it, and the thread goes on running the tasks after
// it; tasks run in the order they were queued, on a thread of their own.

#include <QTest>
#include <functional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "base/Error.h"
#include "window/DatabaseThread.h"

namespace quarnel::testing {

namespace {

// What a task throws, and what the caller should catch.
enum class Thrown { error, standard, other };

}  // namespace
}  // namespace quarnel::testing

Q_DECLARE_METATYPE(quarnel::testing::Thrown)

namespace quarnel::testing {

class DatabaseThreadTest : public QObject {
    Q_OBJECT

private slots:
    void callHandsTheTasksErrorToTheCaller_data()
    {
        QTest::addColumn<Thrown>("thrown");
        QTest::newRow("the program's error") << Thrown::error;
        QTest::newRow("a standard exception") << Thrown::standard;
        QTest::newRow("not an exception class") << Thrown::other;
    }

    void callHandsTheTasksErrorToTheCaller()
    {
        QFETCH(Thrown, thrown);
        DatabaseThread& thread = DatabaseThread::instance();
        std::thread::id ranOn;
        const auto task = [&] {
            ranOn = std::this_thread::get_id();
            switch (thrown) {
            case Thrown::error:
                throw Error("Cannot connect to the database server: refused.");
            case Thrown::standard:
                throw std::out_of_range("row 7");
            case Thrown::other:
                throw 42;
            }
        };
        QString caught;
        try {
            thread.call(task);
            caught = QStringLiteral("nothing");
        } catch (const Error& error) {
            caught = QStringLiteral("Error: ") + error.what();
        } catch (const std::out_of_range& error) {
            caught = QStringLiteral("out_of_range: ") + error.what();
        } catch (int value) {
            caught = QStringLiteral("int: %1").arg(value);
        }
        const QStringList expected = {
            "Error: Cannot connect to the database server: refused.",
            "out_of_range: row 7",
            "int: 42",
        };
        QCOMPARE(caught, expected[static_cast<int>(thrown)]);
        QVERIFY(ranOn != std::this_thread::get_id());

        // The thread lives on, the same one.
        std::thread::id nextRanOn;
        thread.call([&] { nextRanOn = std::this_thread::get_id(); });
        QVERIFY(nextRanOn == ranOn);
    }

    // A task that throws neither stops the tasks queued after it nor keeps
    // its error from its own future.
    void tasksRunInTheirOrderPastOneThatThrows()
    {
        DatabaseThread& thread = DatabaseThread::instance();
        std::vector<int> ran;
        thread.post([&ran] { ran.push_back(1); });
        std::future<void> failed = thread.submit([&ran] {
            ran.push_back(2);
            throw Error("Reading the query result failed: Lost connection");
        });
        std::future<void> fine = thread.submit([&ran] { ran.push_back(3); });
        fine.get();
        QCOMPARE(ran, (std::vector<int>{1, 2, 3}));
        QVERIFY_THROWS_EXCEPTION(Error, failed.get());
    }
};

}  // namespace quarnel::testing

QTEST_APPLESS_MAIN(quarnel::testing::DatabaseThreadTest)
#include "DatabaseThreadTest.moc"
