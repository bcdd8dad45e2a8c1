/*
 * Vets an id before it enters a path: it comes back unchanged or the refusal is thrown.
 */
#include "client/api/PathSegment.h"

#include "client/api/VudiError.h"

#include <algorithm>

namespace {

bool isForbidden(QChar c)
{
    // With "%" refused, "a%2Fb" cannot bring in an encoded slash.
    static const QString separators = QStringLiteral("/\\?#%");
    return separators.contains(c) || c.category() == QChar::Other_Control;
}

} // namespace

QString pathSegment(const QString& id, const QString& refusal)
{
    if (id.isEmpty() || id == QLatin1String(".") || id == QLatin1String("..") ||
        std::any_of(id.begin(), id.end(), isForbidden))
        throw VudiError(refusal);
    return id;
}
