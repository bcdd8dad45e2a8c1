#include "app/kit/Composed.h"

namespace {

constexpr QChar firstStrongIsolate(0x2068);
constexpr QChar popDirectionalIsolate(0x2069);

} // namespace

QString isolated(const QString& text)
{
    return firstStrongIsolate + text + popDirectionalIsolate;
}

QString composed(const QString& pattern, std::initializer_list<QString> values)
{
    const QStringList given(values);
    QString line;
    line.reserve(pattern.size());
    for (qsizetype at = 0; at < pattern.size(); ++at) {
        const QChar current = pattern.at(at);
        if (current == QLatin1Char('%') && at + 1 < pattern.size() &&
            pattern.at(at + 1).isDigit()) {
            const int index = pattern.at(at + 1).digitValue() - 1;
            if (index >= 0 && index < given.size()) {
                line += isolated(given.at(index));
                ++at;
                continue;
            }
        }
        line += current;
    }
    return line;
}

QString joined(const QStringList& parts, const QString& separator)
{
    QStringList shown;
    for (const QString& part : parts)
        if (!part.isEmpty())
            shown.append(isolated(part));
    return shown.join(separator);
}
