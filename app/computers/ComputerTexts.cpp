/*
 * Turns computer and folder records into single display lines, reading the records without
 * changing them.
 */
#include "app/computers/ComputerTexts.h"

#include "client/api/Record.h"
#include "client/text/TextRules.h"

#include <QStringList>

namespace ComputerTexts {

// The online state is added in any case, so the line is never empty. An offline computer with no
// kind and version "1.2" gives "Offline · 1.2", with no stray separator.
QString summary(const Record& computer)
{
    QStringList parts;
    const QString kind = TextRules::capitalizedWords(
        computer.object(QStringLiteral("environment")).text(QStringLiteral("kind")));
    if (!kind.isEmpty())
        parts.append(kind);
    parts.append(computer.flag(QStringLiteral("online")) ? QStringLiteral("Online")
                                                         : QStringLiteral("Offline"));
    const QString version = computer.text(QStringLiteral("version"));
    if (!version.isEmpty())
        parts.append(version);
    return parts.join(QStringLiteral(" \u00B7 "));
}

QString grants(const Record& folder)
{
    // Both grants share this wording, so a flag that reads as false shows as "off", never as a
    // gap.
    const auto onOff = [&folder](const QString& key) {
        return folder.flag(key) ? QStringLiteral("on") : QStringLiteral("off");
    };
    return QStringLiteral("App control ") + onOff(QStringLiteral("appControl")) +
           QStringLiteral(" \u00B7 Tavro ") + onOff(QStringLiteral("tavroDelegation"));
}

} // namespace ComputerTexts
