#pragma once

#include <QString>

// An id that goes into a request path as exactly one segment. Throws VudiError with `refusal`
// (status 0) when it is empty, "." or "..", or holds "/", "\", "?", "#", "%" or a control
// character, so that no id can move a request elsewhere.
QString pathSegment(const QString& id,
                    const QString& refusal = QStringLiteral("This item has no valid identifier."));
