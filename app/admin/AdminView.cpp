/*
 * Holds the fixed table behind the administration hub, in the order in which it is drawn.
 * AdminViewWidget starts a new section whenever a row's section differs from the one before, so
 * rows of one section must stay together: a Server row placed among the People rows would make the
 * People heading appear twice. The title is also a key, used in identifier() and passed to
 * adminPage(), so changing it changes more than the label.
 */
#include "app/admin/AdminView.h"

namespace AdminView {

const QList<Row>& rows()
{
    static const QString people = QStringLiteral("People");
    static const QString server = QStringLiteral("Server");
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QList<Row> all{
        {people, QStringLiteral("Users"), QStringLiteral("person.2"),
         QStringLiteral("People who can sign in.")},
        {people, QStringLiteral("Premium models"), QStringLiteral("diamond"),
         QStringLiteral("Who can use Premium models.")},
        {people, QStringLiteral("Verified models"), QStringLiteral("checkmark.seal"),
         QStringLiteral("Who may use verified models.")},
        {people, QStringLiteral("API"), QStringLiteral("curlybraces"),
         QStringLiteral("Personal API keys on this server.")},
        {server, QStringLiteral("Sandboxes and nodes"), QStringLiteral("shippingbox"),
         QStringLiteral("Running agent sandboxes and where they run.")},
        {server, QStringLiteral("Errors"), QStringLiteral("exclamationmark.shield"),
         QStringLiteral("Look up an error report.")},
        {server, QStringLiteral("System"), QStringLiteral("info.circle"),
         QStringLiteral("Models, sandbox image and isolation.")},
        {server, QStringLiteral("Rollouts"), QStringLiteral("flag"),
         QStringLiteral("Tavro in people's chats and AI replies for Voda.")},
        {server, QStringLiteral("Server Vantry"), QStringLiteral("flask"),
         QStringLiteral("Research for people without their own Vantry.")},
        {server, QStringLiteral("Usage"), QStringLiteral("chart.bar"),
         QStringLiteral("Tokens by model and by person.")},
    };
    return all;
}

} // namespace AdminView
