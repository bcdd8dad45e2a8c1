/*
 * Turns model records into picker rows and keeps no state; `models` and `levels` both look an id
 * up through `find`, so they agree on which record it means.
 */
#include "app/settings/ModelChoices.h"

namespace {

QString capitalised(const QString& level)
{
    // Only white space starts a new word: "VERY high" becomes "Very High", but "x-high" becomes
    // "X-high".
    QString text = level.toLower();
    bool start = true;
    for (QChar& character : text) {
        if (start && character.isLetter())
            character = character.toUpper();
        start = character.isSpace();
    }
    return text;
}

} // namespace

namespace ModelChoices {

QList<Choice> models(const QList<Record>& models, const QString& current)
{
    QList<Choice> choices;
    // An empty `current` gets this row too, unless a model has an empty id.
    if (!find(models, current))
        choices.append({QStringLiteral("Current default"), current});
    for (const Record& model : models)
        choices.append({model.text(QStringLiteral("label"), model.id()), model.id()});
    return choices;
}

QStringList levels(const QList<Record>& models, const QString& model)
{
    const std::optional<Record> found = find(models, model);
    return found ? found->strings(QStringLiteral("thinkingLevels")) : QStringList();
}

QList<Choice> levelChoices(const QStringList& levels)
{
    QList<Choice> choices;
    for (const QString& level : levels)
        choices.append({capitalised(level), level});
    return choices;
}

std::optional<Record> find(const QList<Record>& models, const QString& id)
{
    for (const Record& model : models)
        if (model.id() == id)
            return model;
    return std::nullopt;
}

} // namespace ModelChoices
