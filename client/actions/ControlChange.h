#pragma once

#include "client/api/Change.h"

#include <QString>

struct Controller;

// Takes control of a Voda session for this application, or returns it. `revision` is the
// controller revision the session showed; the server refuses the change when it has moved on.
Change controlChange(const QString& chat, bool take, qint64 revision, const Controller& controller);
