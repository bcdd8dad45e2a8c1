/*
 * Builds display lines from our own patterns and the values put into them, keeping the reading
 * direction of one from disturbing the other. Values go through isolated() whether a pattern or a
 * plain list holds them. inOurDirection() asks ourDirectionKept() about each line and puts a
 * direction mark before those that need one.
 */
#include "app/kit/Composed.h"

#include <QGuiApplication>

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
    return composed(pattern, QStringList(values));
}

QString composed(const QString& pattern, const QStringList& given)
{
    QString line;
    line.reserve(pattern.size());
    for (qsizetype at = 0; at < pattern.size(); ++at) {
        const QChar current = pattern.at(at);
        if (current == QLatin1Char('%') && at + 1 < pattern.size() &&
            pattern.at(at + 1).isDigit()) {
            // A placeholder is one digit, counted from 1: "%2" takes index 1, and "%10" is "%1"
            // followed by a plain 0. With two values given, "%0" (index -1) and "%3" (index 2)
            // stay as written.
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

namespace {

// The direction of the first letter of `line` that has one, inside isolates too.
std::optional<Qt::LayoutDirection> firstLetterDirection(const QString& line)
{
    for (const QChar character : line) {
        switch (character.direction()) {
        case QChar::DirL:
            return Qt::LeftToRight;
        case QChar::DirR:
        case QChar::DirAL:
            return Qt::RightToLeft;
        default:
            break;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<Qt::LayoutDirection> ourDirectionKept(const QString& line)
{
    const Qt::LayoutDirection ours = QGuiApplication::layoutDirection();
    // The line's own direction: its first letter outside isolates, ours when it has none.
    const Qt::LayoutDirection own = line.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
    const std::optional<Qt::LayoutDirection> found = firstLetterDirection(line);
    // In a left-to-right application, an isolated Hebrew name followed by " by Ana" has a first
    // letter that reads right to left, while the line itself reads left to right, so our direction
    // is returned.
    if (found && *found != own && own == ours)
        return ours;
    return std::nullopt;
}

QString inOurDirection(const QString& text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        if (const std::optional<Qt::LayoutDirection> kept = ourDirectionKept(line))
            line.prepend(*kept == Qt::RightToLeft ? QChar(0x200F) : QChar(0x200E));
    }
    return lines.join(QLatin1Char('\n'));
}

QString joined(const QStringList& parts, const QString& separator)
{
    QStringList shown;
    for (const QString& part : parts)
        if (!part.isEmpty())
            shown.append(isolated(part));
    return shown.join(separator);
}
