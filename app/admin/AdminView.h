#pragma once

#include <QList>
#include <QString>

// The administration hub: ten rows in two sections, each opening one administrator page.
namespace AdminView {

struct Row
{
    QString section;
    QString title;
    QString symbol;
    QString subtitle;

    // "admin-" and the exact title, spaces included.
    QString identifier() const { return QStringLiteral("admin-") + title; }
};

const QList<Row>& rows();

} // namespace AdminView
