/*
 * Checks how a chart block's JSON becomes a flat list of points, which kind of chart it asks for
 * and how its two axes are named. No widgets are involved: each case parses a spec and compares
 * the plain values that VisualChart returns. The point cases are table rows run by one
 * parameterized test, so a new case needs only a new row.
 */
#include "app/conversation/blocks/VisualChart.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

// Compiled with other tests of this folder as one unit: this file's own names stay its own.
namespace VisualChartTestLocal {

namespace {

using Point = VisualChart::Point;

// Malformed text quietly becomes an empty record, so a typing slip in a row that expects no points
// would go unnoticed.
Record record(const char* text)
{
    return Record(QJsonDocument::fromJson(text).object());
}

// The series name is read as Latin-1 and the x text as UTF-8, so a series name in these tables has
// to stay within ASCII to mean the same in both.
Point point(int id, const char* series, const char* x, double xValue, double y)
{
    return Point{id, QLatin1String(series), QString::fromUtf8(x), xValue, y};
}

struct PointsRow
{
    const char* name;
    const char* block;
    QList<Point> points;
};

// GoogleTest finds this by argument type and prints the row's name in its messages instead of the
// raw bytes of the struct.
void PrintTo(const PointsRow& row, std::ostream* out)
{
    *out << row.name;
}

class ChartPointsTest : public testing::TestWithParam<PointsRow>
{};

TEST_P(ChartPointsTest, BuildsPoints)
{
    const QList<Point> points = VisualChart::points(record(GetParam().block));
    // Stops on a wrong count, because the loop indexes both lists with the same i.
    ASSERT_EQ(points.size(), GetParam().points.size());
    for (qsizetype i = 0; i < points.size(); ++i) {
        const Point& got = points[i];
        const Point& want = GetParam().points[i];
        EXPECT_EQ(got, want) << i << ": " << got.series.toStdString() << " " << got.x.toStdString()
                             << " " << got.xValue << " " << got.y;
    }
}

// Values pair with labels until the shorter list ends, and xValue is the label's index. Ids count
// the points made, across all series: [1,"x",3] gives ids 0 and 1 at positions 0 and 2. Explicit
// points need exactly two entries, numbers or booleans, so [1,2,3] and ["1",2] are dropped while
// [true,4] becomes "Yes" at 1. Wrong nesting costs more: a 7 among the points empties that list,
// and a 3 among the series empties the whole chart.
INSTANTIATE_TEST_SUITE_P(
    Blocks, ChartPointsTest,
    testing::Values(
        PointsRow{"fewer_values_than_labels",
                  R"({"labels":["Jan","Feb","Mar"],"series":[{"name":"s","values":[1,2]}]})",
                  {point(0, "s", "Jan", 0, 1), point(1, "s", "Feb", 1, 2)}},
        PointsRow{
            "more_values_than_labels",
            R"({"labels":["Jan","Feb","Mar"],"series":[{"name":"s","values":[1,2,3,4]}]})",
            {point(0, "s", "Jan", 0, 1), point(1, "s", "Feb", 1, 2), point(2, "s", "Mar", 2, 3)}},
        PointsRow{"no_labels_no_value_points", R"({"series":[{"name":"s","values":[1,2]}]})", {}},
        PointsRow{
            "labels_not_an_array", R"({"labels":"Jan","series":[{"name":"s","values":[1]}]})", {}},
        PointsRow{"skipped_value_keeps_alignment",
                  R"({"labels":["a","b","c"],"series":[{"values":[1,"x",3]}]})",
                  {point(0, "", "a", 0, 1), point(1, "", "c", 2, 3)}},
        PointsRow{"booleans_plot_as_one_and_zero",
                  R"({"labels":["a","b"],"series":[{"values":[true,false]}]})",
                  {point(0, "", "a", 0, 1), point(1, "", "b", 1, 0)}},
        PointsRow{"label_texts",
                  R"({"labels":[0,true,null,2.5],"series":[{"values":[1,2,3,4]}]})",
                  {point(0, "", "0", 0, 1), point(1, "", "Yes", 1, 2), point(2, "", "", 2, 3),
                   point(3, "", "2.5", 3, 4)}},
        PointsRow{
            "explicit_points_need_two_numbers",
            R"({"series":[{"name":"p","points":[[1,2],[1,2,3],["1",2],[3],[true,4],[5,6]]}]})",
            {point(0, "p", "1", 1, 2), point(1, "p", "Yes", 1, 4), point(2, "p", "5", 5, 6)}},
        PointsRow{
            "one_non_array_spoils_points", R"({"series":[{"name":"p","points":[[1,2],7]}]})", {}},
        PointsRow{"values_before_points",
                  R"({"labels":["a"],"series":[{"name":"s","points":[[9,9]],"values":[1]}]})",
                  {point(0, "s", "a", 0, 1), point(1, "s", "9", 9, 9)}},
        PointsRow{
            "ids_run_across_series",
            R"({"labels":["a","b"],"series":[{"name":"one","values":[1,2]},
                      {"name":"two","values":[3]}]})",
            {point(0, "one", "a", 0, 1), point(1, "one", "b", 1, 2), point(2, "two", "a", 0, 3)}},
        PointsRow{"one_non_object_series_empties_all",
                  R"({"labels":["a"],"series":[{"values":[1]},3]})",
                  {}},
        PointsRow{"fractional_explicit_x",
                  R"({"series":[{"points":[[0.25,-1.5]]}]})",
                  {point(0, "", "0.25", 0.25, -1.5)}},
        PointsRow{"empty_series", R"({"series":[]})", {}}));

// Kinds match by exact case and everything else falls back to bars, including "Line", an empty
// string and a missing key.
TEST(ChartKindTest, UnknownKindsDrawBars)
{
    const struct
    {
        const char* block;
        VisualChart::Kind kind;
    } rows[] = {
        {R"({"kind":"line"})", VisualChart::Kind::Line},
        {R"({"kind":"area"})", VisualChart::Kind::Area},
        {R"({"kind":"scatter"})", VisualChart::Kind::Scatter},
        {R"({"kind":"pie"})", VisualChart::Kind::Pie},
        {R"({"kind":"bar"})", VisualChart::Kind::Bar},
        {R"({"kind":"Line"})", VisualChart::Kind::Bar},
        {R"({"kind":"donut"})", VisualChart::Kind::Bar},
        {R"({"kind":""})", VisualChart::Kind::Bar},
        {R"({})", VisualChart::Kind::Bar},
    };
    for (const auto& row : rows)
        EXPECT_EQ(VisualChart::kind(record(row.block)), row.kind) << row.block;
}

// An empty x name counts as not given and becomes "X"; a missing y name becomes "Value".
TEST(ChartKindTest, ValueNames)
{
    EXPECT_EQ(VisualChart::xName(record(R"({"xLabel":""})")), QStringLiteral("X"));
    EXPECT_EQ(VisualChart::xName(record(R"({"xLabel":"Month"})")), QStringLiteral("Month"));
    EXPECT_EQ(VisualChart::yName(record(R"({})")), QStringLiteral("Value"));
    EXPECT_EQ(VisualChart::yName(record(R"({"yLabel":"Sales"})")), QStringLiteral("Sales"));
}

} // namespace

} // namespace VisualChartTestLocal
