/*
 * Runs the edit, add, save and delete steps of a record set through one shared loop that asks the
 * user what to do after a failure. Each public function supplies the step and the wording, and the
 * loop repeats the step until it succeeds, the user gives up or a closed pay period rules it out.
 * On False the update has already been cancelled, so the caller must not go on to the next step of
 * the cycle.
 */
#include "GuardedWrites.h"

#include "MessagePrompter.h"

namespace {

const QString kTitle = QStringLiteral("Error!");

// The message is a callable, not a finished text, because the reason is known only after a step
// has failed and can differ between tries: the first save may meet LockedOnSave and the retry
// ConnectionLost. The loop has no limit on tries; each further one needs the user's consent.
template <typename Step, typename Message>
bool guarded(RecordSet& rs, QObject* owner, Step step, Message message)
{
    for (;;) {
        if (step())
            return true;
        // A closed pay period stays closed however often the user tries again.
        if (rs.lastConflict() == Conflict::ClosedPeriod) {
            askUser(rs.lastErrorText(), kTitle, kInform, owner);
            rs.cancelUpdate();
            return false;
        }
        if (askUser(message(), kTitle, kRetryCancel, owner) != kAnswerFirst) {
            rs.cancelUpdate();
            return false;
        }
    }
}

} // namespace

QString lostConnectionAdvice()
{
    return QStringLiteral("Lost the connection to the database server. Choose Retry when it is "
                          "back: nothing saved is saved twice.");
}

QString guardedMessage(Conflict c, bool deleting)
{
    switch (c) {
    case Conflict::LockedOnSave:
        return QStringLiteral("Couldn't save the record, table locked by another user");
    case Conflict::ChangedByOther:
        return QStringLiteral("Another user has changed the record while you were editing");
    case Conflict::LockedOnUpdate:
        return QStringLiteral("Couldn't update the record, table locked by another user");
    case Conflict::SecondOpenRecord:
        return QStringLiteral("Error updating record.") + QLatin1Char('\r') +
               QStringLiteral("The employee is already clocked in.");
    case Conflict::ConnectionLost:
        return (deleting ? QStringLiteral("Error deleting record.")
                         : QStringLiteral("Error updating record.")) +
               QLatin1Char('\r') + lostConnectionAdvice();
    // The deleting flag changes the wording only here and for a lost connection; the other
    // conflicts read the same for a save and a delete.
    default:
        return deleting ? QStringLiteral("Error deleting record.")
                        : QStringLiteral("Error updating record.");
    }
}

bool bGuardedEdit(RecordSet& rs, QObject* owner)
{
    // The lambdas hold rs by reference, which works because guarded() has finished with them
    // before it returns.
    return guarded(
        rs, owner, [&] { return rs.edit(); },
        [] { return QStringLiteral("Cannot edit the record, table locked by another user"); });
}

bool bGuardedAddNew(RecordSet& rs, QObject* owner)
{
    return guarded(
        rs, owner, [&] { return rs.addNew(); },
        [] { return QStringLiteral("Cannot add a new record, table locked by another user!"); });
}

bool bGuardedUpdate(RecordSet& rs, QObject* owner)
{
    // update() keeps the pending values when it fails, so Retry repeats only the save.
    return guarded(
        rs, owner, [&] { return rs.update(); },
        [&] { return guardedMessage(rs.lastConflict(), false); });
}

bool bGuardedDelete(RecordSet& rs, QObject* owner)
{
    // With the flag set to true, a lost connection reads "Error deleting record." followed by the
    // advice to retry.
    return guarded(
        rs, owner, [&] { return rs.remove(); },
        [&] { return guardedMessage(rs.lastConflict(), true); });
}
