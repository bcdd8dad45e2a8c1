/*
 * Draws a chart block once, in the constructor: the title, then either a note or a chart view
 * filled by the one draw function that matches the block's kind. Bars, lines and areas place
 * points by the index of their category and share categoryAxes(), scatter uses the numeric x, and
 * a pie needs no axes. firstSeen() fixes the order of series and categories, and grid() turns the
 * points into a table in that same order, so an index means the same thing in the table, the drawn
 * series and the axis.
 */
#include "app/conversation/blocks/VisualChartWidget.h"

#include "app/conversation/blocks/BlockFonts.h"
#include "app/conversation/blocks/PlainLabel.h"
#include "app/conversation/blocks/VisualChart.h"

#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QLabel>
#include <QLineSeries>
#include <QPieSeries>
#include <QPieSlice>
#include <QScatterSeries>
#include <QVBoxLayout>
#include <QValueAxis>

namespace {

using Point = VisualChart::Point;

// Names in the order they first appear.
QStringList firstSeen(const QList<Point>& points, QString Point::*field)
{
    QStringList names;
    for (const Point& point : points) {
        // Only the first appearance is kept, so a name's index here can serve as its row or column
        // in grid() and its place on the axis.
        if (!names.contains(point.*field))
            names.append(point.*field);
    }
    return names;
}

// Each series' values summed per category; marks of one series at one category stack.
QList<QList<double>> grid(const QList<Point>& points, const QStringList& series,
                          const QStringList& categories)
{
    QList<QList<double>> values(series.size(), QList<double>(categories.size(), 0));
    // Both name lists come from these same points, so indexOf() finds each name. Two points of one
    // series at "Mon" with 2 and 3 give 5 there; a category the series lacks stays 0.
    for (const Point& point : points)
        values[series.indexOf(point.series)][categories.indexOf(point.x)] += point.y;
    return values;
}

// Call this after the series are in the chart, because it attaches the axes to those present. An
// axis must also belong to the chart before a series can attach to it.
void categoryAxes(QChart* chart, const QStringList& categories)
{
    auto* x = new QBarCategoryAxis(chart);
    x->append(categories);
    chart->addAxis(x, Qt::AlignBottom);
    auto* y = new QValueAxis(chart);
    chart->addAxis(y, Qt::AlignLeft);
    for (QAbstractSeries* series : chart->series()) {
        series->attachAxis(x);
        series->attachAxis(y);
    }
}

void drawBars(QChart* chart, const QList<Point>& points)
{
    const QStringList series = firstSeen(points, &Point::series);
    const QStringList categories = firstSeen(points, &Point::x);
    const QList<QList<double>> values = grid(points, series, categories);
    auto* bars = new QBarSeries(chart);
    for (qsizetype s = 0; s < series.size(); ++s) {
        // One set per series, holding one value for each category in axis order; a gap would shift
        // the later bars, which is why grid() fills it with 0.
        auto* set = new QBarSet(series[s], bars);
        set->append(values[s]);
        bars->append(set);
    }
    chart->addSeries(bars);
    categoryAxes(chart, categories);
}

// Unlike bars and areas, lines use the points as they are: a category missing from a series is
// skipped and its neighbours are joined, and two points at one category both stay, at the same x.
void drawLines(QChart* chart, const QList<Point>& points)
{
    const QStringList categories = firstSeen(points, &Point::x);
    for (const QString& name : firstSeen(points, &Point::series)) {
        auto* line = new QLineSeries(chart);
        line->setName(name);
        for (const Point& point : points) {
            // A category's index is its position on the category axis, so the third category is
            // plotted at x = 2.
            if (point.series == name)
                line->append(categories.indexOf(point.x), point.y);
        }
        chart->addSeries(line);
    }
    categoryAxes(chart, categories);
}

void drawAreas(QChart* chart, const QList<Point>& points)
{
    const QStringList series = firstSeen(points, &Point::series);
    const QStringList categories = firstSeen(points, &Point::x);
    const QList<QList<double>> values = grid(points, series, categories);
    // The running top of the stack for each category. With values 2 and then 3, the first series
    // fills 0 to 2 and the second 2 to 5.
    QList<double> below(categories.size(), 0);
    for (qsizetype s = 0; s < series.size(); ++s) {
        auto* lower = new QLineSeries(chart);
        auto* upper = new QLineSeries(chart);
        for (qsizetype c = 0; c < categories.size(); ++c) {
            // The lower edge must be taken before the value is added; afterwards below[c] is
            // already the upper edge.
            lower->append(double(c), below[c]);
            below[c] += values[s][c];
            upper->append(double(c), below[c]);
        }
        auto* area = new QAreaSeries(upper, lower);
        area->setName(series[s]);
        chart->addSeries(area);
    }
    categoryAxes(chart, categories);
}

void drawScatter(QChart* chart, const QList<Point>& points)
{
    // For points made from labels xValue is the label's position, so they spread out at 0, 1, 2;
    // explicit pairs use their own x.
    for (const QString& name : firstSeen(points, &Point::series)) {
        auto* scatter = new QScatterSeries(chart);
        scatter->setName(name);
        scatter->setMarkerSize(9);
        for (const Point& point : points) {
            if (point.series == name)
                scatter->append(point.xValue, point.y);
        }
        chart->addSeries(scatter);
    }
    // Default axes are derived from the series already in the chart, so this comes last.
    chart->createDefaultAxes();
}

void drawPie(QChart* chart, const QList<Point>& points)
{
    auto* pie = new QPieSeries(chart);
    chart->addSeries(pie);
    QList<QColor> colours;
    // Each point becomes one slice, whatever its series, so slices[i] belongs to points[i] below.
    for (const Point& point : points) {
        QPieSlice* slice = pie->append(point.x, point.y);
        colours.append(slice->color());
    }
    // Slices of one label share the colour of its first slice.
    const QList<QPieSlice*> slices = pie->slices();
    for (qsizetype i = 0; i < slices.size(); ++i) {
        // The search ends at points[i] at the latest. For labels A, B, A the third slice finds
        // index 0.
        const qsizetype first = std::find_if(points.begin(), points.end(),
                                             [&](const Point& p) { return p.x == points[i].x; }) -
                                points.begin();
        slices[i]->setColor(colours[first]);
    }
}

} // namespace

VisualChartWidget::VisualChartWidget(const Record& block, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("block-chart"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    const QString title = block.text(QStringLiteral("title"));
    if (!title.isEmpty())
        column->addWidget(plainLabel(title, BlockFonts::subheadline(), this));

    const QList<Point> points = VisualChart::points(block);
    if (points.isEmpty()) {
        QLabel* note = plainLabel(VisualChart::emptyNote(), BlockFonts::caption(), this);
        note->setObjectName(QStringLiteral("chart-empty"));
        note->setForegroundRole(QPalette::PlaceholderText);
        column->addWidget(note);
        // m_view stays null here, which is how chart() tells that nothing was plotted.
        return;
    }
    auto* chart = new QChart;
    switch (VisualChart::kind(block)) {
    case VisualChart::Kind::Bar:
        drawBars(chart, points);
        break;
    case VisualChart::Kind::Line:
        drawLines(chart, points);
        break;
    case VisualChart::Kind::Area:
        drawAreas(chart, points);
        break;
    case VisualChart::Kind::Scatter:
        drawScatter(chart, points);
        break;
    case VisualChart::Kind::Pie:
        drawPie(chart, points);
        break;
    }
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->setBackgroundVisible(false);
    chart->setMargins(QMargins(0, 0, 0, 0));
    // The view takes ownership of the chart, which was made without a parent.
    m_view = new QChartView(chart, this);
    m_view->setObjectName(QStringLiteral("chart-view"));
    m_view->setRenderHint(QPainter::Antialiasing);
    m_view->setFixedHeight(220);
    m_view->setStyleSheet(QStringLiteral("background: transparent"));
    m_view->setAccessibleDescription(VisualChart::xName(block) + QStringLiteral(", ") +
                                     VisualChart::yName(block));
    column->addWidget(m_view);
}

QChart* VisualChartWidget::chart() const
{
    return m_view ? m_view->chart() : nullptr;
}
