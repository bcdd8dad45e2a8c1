#pragma once

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <memory>
#include <qcorotask.h>

class AdminAccount;
class AdminPage;
class VudiAPI;

// Looks up the stored report of an error reference ("VQ-…"): what failed, where and why, and
// what the person was shown. Only the newest look-up shows its answer.
class AdminErrors : public QObject
{
    Q_OBJECT

public:
    AdminErrors(std::shared_ptr<VudiAPI> api, std::shared_ptr<AdminAccount> account,
                QObject* parent = nullptr);

    AdminPage& page() const { return *m_page; }

    QString reference;
    // Spaces alone count: the action trims and refuses them.
    bool canLookUp() const { return !reference.isEmpty(); }
    QCoro::Task<void> lookup();

    // The answer holds a non-empty report.
    bool hasReport() const;
    // The report's rows as key and value, in the order the page shows them; none without a
    // report.
    QList<QPair<QString, QString>> report() const;
    // What the person saw; empty without a report.
    QString publicResponse() const;

private:
    AdminPage* m_page;
};
