#include "RunEndStatus.h"

#include <QCoreApplication>

#include "SensorMapModel.h"
#include "report/SensorStates.h"
#include "run/RunOutcome.h"
#include "scan/RunState.h"

namespace quarnel {

namespace {

// The words' context for translation.
struct RunEnd {
    Q_DECLARE_TR_FUNCTIONS(RunEndStatus)
};

RunProgress::Stage stageOf(const RunOutcome& outcome, bool endedNow)
{
    // Also when it ended whole before the operator's end came.
    if (outcome.complete())
        return RunProgress::Stage::complete;
    return endedNow || !outcome.error ? RunProgress::Stage::stopped : RunProgress::Stage::failed;
}

// What the summary covers when `lastRead` is the last loop index it holds.
QString coverage(int lastRead)
{
    if (lastRead < 0)
        return RunEnd::tr("nothing was read");
    if (lastRead == 0)
        return RunEnd::tr("the summary covers pack 1");
    return RunEnd::tr("the summary covers packs 1 to %1").arg(lastRead + 1);
}

QString finishedText(const SensorCounts& counts)
{
    const int dead = counts.dead;
    const int weak = counts.weak;
    // Counts of none are left out; "weak" alone would not say of what.
    QString text = RunEnd::tr("Finished: %1 packs").arg(packCount);
    if (dead == 0 && weak == 0)
        return text + RunEnd::tr(", no dead or weak sensor");
    if (dead > 0)
        text += dead == 1 ? RunEnd::tr(", 1 dead sensor")
                          : RunEnd::tr(", %1 dead sensors").arg(dead);
    if (weak > 0)
        text += RunEnd::tr(", %1 weak").arg(weak) +
                (dead > 0 ? QString() : weak == 1 ? RunEnd::tr(" sensor") : RunEnd::tr(" sensors"));
    return text;
}

}  // namespace

RunProgress runEndProgress(const RunOutcome& outcome, bool endedNow)
{
    return {stageOf(outcome, endedNow), outcome.endedInPack() + 1};
}

QString runEndStatus(const RunOutcome& outcome, bool endedNow, const SensorCounts& counts)
{
    // Where reading ended, and how far the summary goes, which may be a
    // pack less when that pack's query had not yet given a row.
    const int endedIn = outcome.endedInPack();
    const int lastRead = outcome.lastPackRead;
    const RunProgress::Stage stage = stageOf(outcome, endedNow);
    if (stage == RunProgress::Stage::complete)
        return finishedText(counts);
    if (stage == RunProgress::Stage::stopped) {
        if (endedIn < 0)
            return RunEnd::tr("Stopped while connecting: nothing was read");
        if (lastRead == endedIn)
            return RunEnd::tr("Stopped in pack %1 of %2").arg(endedIn + 1).arg(packCount);
        return RunEnd::tr("Stopped in pack %1 of %2: %3")
            .arg(QString::number(endedIn + 1), QString::number(packCount), coverage(lastRead));
    }
    if (endedIn < 0)
        return RunEnd::tr("Ended by an error while connecting: nothing was read");
    return RunEnd::tr("Ended by an error in pack %1 of %2: %3")
        .arg(QString::number(endedIn + 1), QString::number(packCount), coverage(lastRead));
}

}  // namespace quarnel
