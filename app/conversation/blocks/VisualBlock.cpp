/*
 * Turns block records into the values that widgets show, through static functions that touch no
 * widget. The result of type picks the widget in VisualBlockWidget, table feeds the grid of
 * TableBlockWidget and answerSymbol the option icons of QuizBlockWidget. Input that is absent or
 * not recognised leads to a fallback value, not an error.
 */
#include "app/conversation/blocks/VisualBlock.h"

#include "app/conversation/blocks/Cell.h"
#include "app/kit/Composed.h"

#include <QHash>
#include <QJsonArray>

// The lookup table is built at the first call and shared by later ones.
std::optional<VisualBlock::Type> VisualBlock::type(const Record& block)
{
    static const QHash<QString, Type> types{
        {QStringLiteral("text"), Type::Text},     {QStringLiteral("callout"), Type::Callout},
        {QStringLiteral("stats"), Type::Stats},   {QStringLiteral("table"), Type::Table},
        {QStringLiteral("chart"), Type::Chart},   {QStringLiteral("steps"), Type::Steps},
        {QStringLiteral("tabs"), Type::Tabs},     {QStringLiteral("columns"), Type::Columns},
        {QStringLiteral("input"), Type::Input},   {QStringLiteral("choices"), Type::Choices},
        {QStringLiteral("copy"), Type::Copy},     {QStringLiteral("quiz"), Type::Quiz},
        {QStringLiteral("canvas"), Type::Canvas},
    };
    const auto found = types.constFind(block.text(QStringLiteral("type")));
    if (found == types.constEnd())
        return std::nullopt;
    return *found;
}

// Any other tone, the empty one included, gives the blue at the end.
QColor VisualBlock::tone(const QString& tone)
{
    if (tone == QLatin1String("warning"))
        return QColor(0xff, 0x95, 0x00);
    if (tone == QLatin1String("success"))
        return QColor(0x34, 0xc7, 0x59);
    if (tone == QLatin1String("tip"))
        return QColor(0xaf, 0x52, 0xde);
    return QColor(0x00, 0x7a, 0xff);
}

// A field that is missing or no array reads as an empty list. Rows are not evened out to the
// header's length, so users must allow for shorter and longer ones. When one row is bad, the
// header is kept but the rows read before it are dropped too.
VisualBlock::Table VisualBlock::table(const Record& block)
{
    Table table;
    for (const QJsonValue& column : block.fields().value(QLatin1String("columns")).toArray())
        table.header.append(cell(column));
    const QJsonArray rows = block.fields().value(QLatin1String("rows")).toArray();
    for (const QJsonValue& row : rows) {
        // One row that is not a list spoils them all.
        if (!row.isArray())
            return Table{table.header, {}};
        QStringList cells;
        for (const QJsonValue& value : row.toArray())
            cells.append(cell(value));
        table.rows.append(cells);
    }
    return table;
}

QString VisualBlock::caption(const Record& input)
{
    const QString label = input.text(QStringLiteral("label"));
    const QString unit = input.text(QStringLiteral("unit"));
    return unit.isEmpty() ? label : composed(QStringLiteral("%1 (%2)"), {label, unit});
}

// The record's own value wins and is not checked against the options. Without one the first option
// is taken, and with no options the result is empty.
QString VisualBlock::selectStart(const Record& input)
{
    const QString value = input.text(QStringLiteral("value"));
    if (!value.isEmpty())
        return value;
    const QStringList options = input.strings(QStringLiteral("options"));
    return options.isEmpty() ? QString() : options.first();
}

QString VisualBlock::invalidNumbers(const Record& input)
{
    return composed(QStringLiteral("%1: this input's numbers are invalid."), {caption(input)});
}

// The right option is tested before the chosen one, so it gets the checkmark even when another was
// picked. With answer 2 and choice 0, option 2 gets the checkmark, option 0 the cross and the
// others a circle; with choice 2 no option gets a cross.
QString VisualBlock::answerSymbol(const Record& question, std::optional<int> chosen, int option)
{
    if (!chosen)
        return QStringLiteral("circle");
    if (question.number(QStringLiteral("answer")) == option)
        return QStringLiteral("checkmark.circle.fill");
    if (*chosen == option)
        return QStringLiteral("xmark.circle.fill");
    return QStringLiteral("circle");
}
