/*
 * Loads token use for a chosen number of days and turns it into pairs of label and total, by model
 * and by person. setDays stores the period and load reads it, so a later plain load asks for the
 * same period again. The lists are worked out from the page's data on each call.
 */
#include "app/admin/AdminUsage.h"

#include "app/admin/AdminPage.h"
#include "client/actions/AdminRead.h"

#include <QLocale>

namespace {

// Each row's label, or its fallback key's text when the label is missing or empty.
QList<QPair<QString, QString>> rows(const QList<Record>& records, const QString& label,
                                    const QString& fallback)
{
    QList<QPair<QString, QString>> shown;
    for (const Record& record : records) {
        QString text = record.text(label);
        if (text.isEmpty())
            text = record.text(fallback);
        shown.append({text, AdminUsage::total(record)});
    }
    return shown;
}

} // namespace

AdminUsage::AdminUsage(std::shared_ptr<VudiAPI> api, std::shared_ptr<AdminAccount> account,
                       QObject* parent)
    : QObject(parent), m_page(new AdminPage(std::move(api), std::move(account), this))
{}

QCoro::Task<void> AdminUsage::setDays(int days)
{
    // Must be stored before load is called, since load builds its request from m_days.
    m_days = days;
    return load();
}

QCoro::Task<void> AdminUsage::load()
{
    return m_page->load(AdminRead::usage(m_days), false);
}

QList<QPair<QString, QString>> AdminUsage::models() const
{
    return rows(m_page->data().records(QStringLiteral("models")), QStringLiteral("label"),
                QStringLiteral("id"));
}

// A person without a name is listed by e-mail, as a model without a label is listed by id.
QList<QPair<QString, QString>> AdminUsage::people() const
{
    return rows(m_page->data().records(QStringLiteral("users")), QStringLiteral("name"),
                QStringLiteral("email"));
}

// Built once on first use and then shared, so references to its entries stay valid for the rest of
// the run. The day counts go to the server request as they are, 0 included.
const QList<AdminUsage::Period>& AdminUsage::periods()
{
    static const QList<Period> all{
        {QStringLiteral("Today"), 1},
        {QStringLiteral("7 days"), 7},
        {QStringLiteral("30 days"), 30},
        {QStringLiteral("All time"), 0},
    };
    return all;
}

// A missing count is shown as 0, so a row with only 56 output tokens reads "0 in · 56 out".
QString AdminUsage::total(const Record& row)
{
    const QLocale locale;
    return locale.toString(row.number(QStringLiteral("inputTokens")).value_or(0)) +
           QStringLiteral(" in \u00b7 ") +
           locale.toString(row.number(QStringLiteral("outputTokens")).value_or(0)) +
           QStringLiteral(" out");
}
