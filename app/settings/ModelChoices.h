#pragma once

#include "client/api/Record.h"

#include <QList>
#include <QString>
#include <QStringList>

// The options of the model and reasoning pickers of the account's chat defaults.
namespace ModelChoices {

struct Choice
{
    QString title;
    QString value;

    friend bool operator==(const Choice&, const Choice&) = default;
};

// "Current default" first when no model has the id `current`, so the stored value always has
// a row; then one per model, titled with its label or else its id.
QList<Choice> models(const QList<Record>& models, const QString& current);
// The reasoning levels of the first model with the id `model`; none without one.
QStringList levels(const QList<Record>& models, const QString& model);
// Each level titled with every word's first letter upper case and the rest lower case.
QList<Choice> levelChoices(const QStringList& levels);
// The first model with this id.
std::optional<Record> find(const QList<Record>& models, const QString& id);

} // namespace ModelChoices
