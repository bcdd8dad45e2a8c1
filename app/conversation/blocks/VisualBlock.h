#pragma once

#include "client/api/Record.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// How one block of a visual spec reads: its type, and the derived values its widgets show.
class VisualBlock
{
public:
    enum class Type
    {
        Text,
        Callout,
        Stats,
        Table,
        Chart,
        Steps,
        Tabs,
        Columns,
        Input,
        Choices,
        Copy,
        Quiz,
        Canvas
    };

    struct Table
    {
        QStringList header;
        QList<QStringList> rows;
    };

    // Nothing for a missing type or one that is not spelled exactly as a known one.
    static std::optional<Type> type(const Record& block);
    static QColor tone(const QString& tone);
    static Table table(const Record& block);
    // The input's label, with its unit in parentheses when it has one.
    static QString caption(const Record& input);
    // The option a select input starts on.
    static QString selectStart(const Record& input);
    static QString invalidNumbers(const Record& input);
    // The symbol beside one option of a quiz question, given the option chosen so far.
    static QString answerSymbol(const Record& question, std::optional<int> chosen, int option);
};
