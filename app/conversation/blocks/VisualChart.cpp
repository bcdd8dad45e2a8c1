/*
 * Flattens a chart block's JSON into one list of points that can be drawn without knowing the
 * block's layout. points() sends each candidate value through plotted(), which rejects what is not
 * a number or a boolean, so a block holding only formulas gives an empty list, the case
 * emptyNote() has words for. The kind and the axis names are read separately from the block's text
 * fields.
 */
#include "app/conversation/blocks/VisualChart.h"

#include "app/conversation/blocks/Cell.h"

#include <QJsonArray>
#include <optional>

namespace {

// A boolean plots as 1 or 0. Strings, null, arrays and objects give no value, so the caller skips
// that mark instead of drawing it at zero.
std::optional<double> plotted(const QJsonValue& value)
{
    if (value.isBool())
        return value.toBool() ? 1.0 : 0.0;
    if (value.isDouble())
        return value.toDouble();
    return std::nullopt;
}

} // namespace

QList<VisualChart::Point> VisualChart::points(const Record& block)
{
    QStringList labels;
    for (const QJsonValue& label : block.fields().value(QLatin1String("labels")).toArray())
        labels.append(cell(label));

    QList<Point> points;
    const auto add = [&points](const QString& series, QString x, double xValue, double y) {
        // The id is the list's size before the append, so ids run 0, 1, 2 without gaps across all
        // the series.
        points.append(Point{int(points.size()), series, std::move(x), xValue, y});
    };
    for (const Record& series : block.records(QStringLiteral("series"))) {
        const QString name = series.text(QStringLiteral("name"));
        const QJsonArray values = series.fields().value(QLatin1String("values")).toArray();
        // Positions count every element, so a skipped value keeps the rest on their labels.
        for (qsizetype i = 0; i < values.size() && i < labels.size(); ++i) {
            if (const std::optional<double> y = plotted(values[i]))
                add(name, labels[i], double(i), *y);
        }
        const QJsonArray pairs = series.fields().value(QLatin1String("points")).toArray();
        // One element that is not an array drops the series' whole "points" list, while marks
        // already added from its "values" stay.
        const bool allPairs = std::all_of(pairs.begin(), pairs.end(),
                                          [](const QJsonValue& pair) { return pair.isArray(); });
        if (!allPairs)
            continue;
        for (const QJsonValue& element : pairs) {
            const QJsonArray pair = element.toArray();
            if (pair.size() != 2)
                continue;
            const std::optional<double> x = plotted(pair[0]);
            const std::optional<double> y = plotted(pair[1]);
            if (x && y)
                add(name, cell(pair[0]), *x, *y);
        }
    }
    return points;
}

VisualChart::Kind VisualChart::kind(const Record& block)
{
    const QString kind = block.text(QStringLiteral("kind"));
    if (kind == QLatin1String("line"))
        return Kind::Line;
    if (kind == QLatin1String("area"))
        return Kind::Area;
    if (kind == QLatin1String("scatter"))
        return Kind::Scatter;
    if (kind == QLatin1String("pie"))
        return Kind::Pie;
    return Kind::Bar;
}

QString VisualChart::xName(const Record& block)
{
    return block.text(QStringLiteral("xLabel"), QStringLiteral("X"));
}

QString VisualChart::yName(const Record& block)
{
    return block.text(QStringLiteral("yLabel"), QStringLiteral("Value"));
}

QString VisualChart::emptyNote()
{
    return QStringLiteral("This chart is calculated from formulas or a file.");
}
