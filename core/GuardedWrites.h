#pragma once

#include "Database.h"

#include <QObject>

// One step of the edit-save cycle each. When the engine refuses because of another user's lock
// or change, the user is told and offered Retry / Cancel; False means Cancel.
bool bGuardedEdit(RecordSet& rs, QObject* owner);
bool bGuardedAddNew(RecordSet& rs, QObject* owner);
bool bGuardedUpdate(RecordSet& rs, QObject* owner);
bool bGuardedDelete(RecordSet& rs, QObject* owner);

// The line that follows the general text when the server connection was lost.
QString lostConnectionAdvice();
// The message shown for a refused save or delete.
QString guardedMessage(Conflict c, bool deleting);
