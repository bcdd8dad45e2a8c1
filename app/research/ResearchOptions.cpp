/*
 * Holds the editable run options between reading them from a connection record and handing them to
 * the save callback as JSON. fill() replaces all six values at once, and the setters and step()
 * then change single ones. Changes that affect what a view offers emit changed(), while the plain
 * text fields are stored silently. The model choices are worked out on request from the chat list
 * and the current harness, so they are not stored here.
 */
#include "app/research/ResearchOptions.h"

#include "app/workspace/ChatList.h"
#include "client/actions/ActionKit.h"

#include <algorithm>

namespace {

// These bounds limit the stepper only; fill() and options() pass a count outside them through
// unchanged.
constexpr qint64 fewest = 1;
constexpr qint64 most = 6;

QString pi()
{
    return QStringLiteral("pi");
}

} // namespace

ResearchOptions::ResearchOptions(const ChatList& chatList, std::function<QString()> timeZone,
                                 Save save, QObject* parent)
    : QObject(parent), m_chatList(chatList), m_timeZone(std::move(timeZone)),
      m_save(std::move(save))
{}

void ResearchOptions::fill(const Record& connection)
{
    m_harness = connection.text(QStringLiteral("harness"), pi());
    m_model = connection.text(QStringLiteral("model"));
    // A missing count becomes 1, but a stored one is not clamped: 9 stays 9 until the stepper is
    // used.
    m_concurrency = ActionKit::wholeNumber(connection, QStringLiteral("concurrency")).value_or(1);
    m_start = connection.text(QStringLiteral("windowStart"));
    m_end = connection.text(QStringLiteral("windowEnd"));
    // The device's zone is asked for at every fill, so a zone that has changed since the last
    // showing is picked up.
    m_zone = connection.text(QStringLiteral("timeZone"), m_timeZone());
    Q_EMIT changed();
}

// The signal is needed because the offered models depend on the harness. The chosen model is kept
// even if the new harness does not offer it; modelChoices() then lists it separately.
void ResearchOptions::setHarness(const QString& harness)
{
    m_harness = harness;
    Q_EMIT changed();
}

void ResearchOptions::setModel(const QString& model)
{
    m_model = model;
    Q_EMIT changed();
}

// No signal here or in the next two setters: the options they touch change nothing else that is
// offered.
void ResearchOptions::setStart(const QString& start)
{
    m_start = start;
}

void ResearchOptions::setEnd(const QString& end)
{
    m_end = end;
}

void ResearchOptions::setZone(const QString& zone)
{
    m_zone = zone;
}

QList<ResearchOptions::Choice> ResearchOptions::harnesses()
{
    return {{QStringLiteral("Pi"), pi()},
            {QStringLiteral("DeepSeek Harness"), QStringLiteral("dsh")}};
}

QList<Record> ResearchOptions::models() const
{
    QList<Record> offered;
    for (const Record& model : m_chatList.models()) {
        // A premium model needs the verified flag; a model without the premium flag passes whether
        // it is verified or not.
        if (model.flag(QStringLiteral("premium")) && !model.flag(QStringLiteral("verified")))
            continue;
        if (m_harness != pi() && model.flag(QStringLiteral("piOnly")))
            continue;
        offered.append(model);
    }
    return offered;
}

QList<ResearchOptions::Choice> ResearchOptions::modelChoices() const
{
    const QList<Record> offered = models();
    QList<Choice> choices;
    const bool listed = std::any_of(offered.begin(), offered.end(), [this](const Record& model) {
        return model.text(QStringLiteral("id")) == m_model;
    });
    // Without this extra entry a view could not show the current value. With "x" chosen and "a"
    // and "b" offered the list is x, a, b; with nothing chosen it starts with "Choose", whose
    // value is empty.
    if (!listed)
        choices.append({m_model.isEmpty() ? QStringLiteral("Choose") : m_model, m_model});
    for (const Record& model : offered) {
        const QString id = model.text(QStringLiteral("id"));
        // A model without a label is shown by its id; the value is the id in either case.
        choices.append({model.text(QStringLiteral("label"), id), id});
    }
    return choices;
}

QString ResearchOptions::concurrencyLabel() const
{
    return QStringLiteral("Runs at once \u00b7 ") + QString::number(m_concurrency);
}

bool ResearchOptions::canStep(int by) const
{
    // Only the bound in the direction of travel counts, so a stored 9 can still step down and a
    // stored 0 can step up.
    return by > 0 ? m_concurrency < most : m_concurrency > fewest;
}

void ResearchOptions::step(int by)
{
    if (!canStep(by))
        return;
    // The clamp matters for stored counts outside the range: one step down from 9 gives 8, which
    // becomes 6.
    m_concurrency = std::clamp(m_concurrency + by, fewest, most);
    Q_EMIT changed();
}

QJsonObject ResearchOptions::options() const
{
    return QJsonObject{
        {QStringLiteral("harness"), m_harness},         {QStringLiteral("model"), m_model},
        {QStringLiteral("concurrency"), m_concurrency}, {QStringLiteral("windowStart"), m_start},
        {QStringLiteral("windowEnd"), m_end},           {QStringLiteral("timeZone"), m_zone}};
}

void ResearchOptions::saveOptions()
{
    m_save(options());
}
