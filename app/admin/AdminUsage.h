#pragma once

#include "client/api/Record.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <memory>
#include <qcorotask.h>

class AdminAccount;
class AdminPage;
class VudiAPI;

// How many model tokens the server used over a chosen period, by model and by person. Read
// only; choosing another period replaces the load still running.
class AdminUsage : public QObject
{
    Q_OBJECT

public:
    struct Period
    {
        QString title;
        // 0 is all time.
        int days;
    };

    AdminUsage(std::shared_ptr<VudiAPI> api, std::shared_ptr<AdminAccount> account,
               QObject* parent = nullptr);

    AdminPage& page() const { return *m_page; }
    int days() const { return m_days; }
    QCoro::Task<void> setDays(int days);
    QCoro::Task<void> load();

    QList<QPair<QString, QString>> models() const;
    QList<QPair<QString, QString>> people() const;

    static const QList<Period>& periods();
    // "1,234 in · 56 out" in the locale's digit grouping.
    static QString total(const Record& row);

private:
    AdminPage* m_page;
    int m_days = 30;
};
