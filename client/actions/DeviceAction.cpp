/*
 * Turns a choice made for one computer into the request that carries it out. A factory fixes the
 * kind, and the name for a rename, without checking anything; change() then takes the computer's
 * record, builds the path from its id and picks the request, so bad input is refused only there.
 */
#include "client/actions/DeviceAction.h"

#include "client/actions/ActionKit.h"
#include "client/api/Record.h"
#include "client/text/TextRules.h"

using ActionKit::require;

namespace {

constexpr qsizetype maxName = 100;

} // namespace

DeviceAction DeviceAction::rename(QString name)
{
    DeviceAction action(Kind::Rename);
    action.m_name = std::move(name);
    return action;
}

DeviceAction DeviceAction::stopAll()
{
    return DeviceAction(Kind::StopAll);
}

DeviceAction DeviceAction::remove()
{
    return DeviceAction(Kind::Remove);
}

Change DeviceAction::change(const Record& computer) const
{
    const QString path = QStringLiteral("/api/voda/devices/") +
                         ActionKit::uuidSegment(computer.text(QStringLiteral("id")),
                                                QStringLiteral("Computer unavailable."));
    switch (m_kind) {
    case Kind::Rename: {
        // Length is measured on the trimmed name, which is also what is sent: spaces alone count
        // as 0 and are refused.
        const QString name = TextRules::trimmed(m_name);
        const qsizetype length = TextRules::graphemeCount(name);
        require(length >= 1 && length <= maxName,
                QStringLiteral("Enter a name up to 100 characters."));
        return Change::patch(path, QJsonObject{{QStringLiteral("name"), name}});
    }
    case Kind::StopAll:
        // The server expects an empty object here, not a request without a body.
        return Change::post(path + QStringLiteral("/stop-all"), QJsonObject{});
    case Kind::Remove:
        return Change::remove(path);
    }
    Q_UNREACHABLE();
}
