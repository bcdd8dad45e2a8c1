/*
 * Draws one answer holding text, a table, a chart and a canvas, saves a picture of it and judges
 * the picture by its colours. The canvas loads on its own time, so the test first waits for its
 * script to set a title, then grabs the view until the red box appears. Only then does it look up
 * the other blocks and check that each drew something and stands in its place.
 */
#include "app/conversation/blocks/CanvasBlockWidget.h"
#include "app/conversation/blocks/CanvasGuard.h"
#include "app/conversation/blocks/CanvasPageWidget.h"
#include "app/conversation/blocks/TableBlockWidget.h"
#include "app/conversation/blocks/VisualChartWidget.h"
#include "app/conversation/blocks/VisualViewWidget.h"
#include "tests/app/conversation/blocks/CanvasFixture.h"
#include "tests/support/Screenshot.h"

#include <QChartView>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <gtest/gtest.h>
#include <iostream>

namespace {

// The canvas script fills a red box of 280 by 100 and sets the title last, so the title tells that
// the drawing calls have been made.
const char* answer = R"({
  "title": "Quarterly sales",
  "blocks": [
    {"type": "text", "text": "Sales **grew** in every region."},
    {"type": "table", "columns": ["Region", "Q1", "Q2", "Up"],
     "rows": [["North", 120, 150.5, true], ["South", 80, 95, true], ["West", 60, 58, false]],
     "caption": "Figures in thousands"},
    {"type": "chart", "title": "By quarter", "kind": "bar", "labels": ["Q1", "Q2"],
     "series": [{"name": "North", "values": [120, 150.5]}, {"name": "South", "values": [80, 95]}]},
    {"type": "canvas", "title": "Growth", "height": 140,
     "html": "<style>body{margin:0;background:#fff}</style><canvas id=c width=300 height=120></canvas><script>const g=document.getElementById('c').getContext('2d');g.fillStyle='rgb(220,30,30)';g.fillRect(10,10,280,100);document.title='drawn';</script>"}
  ]
})";

// How many different colours the image has inside `area`.
int colours(const QImage& image, const QRect& area)
{
    QSet<QRgb> seen;
    // Clipping keeps the loops off pixels the image does not have; an area wholly outside gives 0.
    const QRect inside = area.intersected(image.rect());
    // Every second pixel in each direction is enough to tell a drawn block from a blank one.
    for (int y = inside.top(); y <= inside.bottom(); y += 2) {
        for (int x = inside.left(); x <= inside.right(); x += 2)
            seen.insert(image.pixel(x, y));
    }
    return int(seen.size());
}

int reddish(const QImage& image, const QRect& area)
{
    int count = 0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The limits leave room for slight colour shifts: the box's 220, 30, 30 passes, while
            // white fails on green and blue. The condition adds 1 or 0.
            count += c.red() > 180 && c.green() < 90 && c.blue() < 90;
        }
    }
    return count;
}

QRect areaOf(const QWidget* widget, const QWidget* top)
{
    // In the coordinates of `top`, which equal the pixels of a grab at a device pixel ratio of 1.
    return QRect(widget->mapTo(top, QPoint(0, 0)), widget->size());
}

TEST(AnswerScreenshotTest, TableChartAndCanvasAllDraw)
{
    VisualViewWidget view(Record(QJsonDocument::fromJson(answer).object()), {});
    view.resize(640, view.sizeHint().height());
    auto* canvas = view.findChild<CanvasBlockWidget*>();
    ASSERT_NE(canvas, nullptr);
    view.show();
    ASSERT_TRUE(titled(canvas->page()->guard(), QStringLiteral("drawn")));
    view.resize(640, view.sizeHint().height());

    // The page draws some frames after its script ran; wait for its red box to reach the view.
    QImage shot;
    // Taken after the last resize, because the same rectangle is used for every grab and for the
    // checks at the end.
    const QRect canvasArea = areaOf(canvas->page(), &view);
    // The result is not checked here: after a timeout the last grab is still saved, and the count
    // further down fails the test. 1000 is far below the 28,000 pixels of the box.
    waitUntil(
        [&] {
            shot = view.grab().toImage();
            return reddish(shot, canvasArea) > 1000;
        },
        30'000);
    const QString path = screenshotPath(QStringLiteral("visual-answer"));
    ASSERT_TRUE(shot.save(path)) << path.toStdString();
    std::cout << "screenshot: " << path.toStdString() << std::endl;

    // A blank picture would have a single colour.
    EXPECT_GT(colours(shot, QRect(QPoint(0, 0), shot.size())), 10);
    auto* table = view.findChild<TableBlockWidget*>();
    auto* chart = view.findChild<QChartView*>(QStringLiteral("chart-view"));
    ASSERT_NE(table, nullptr);
    ASSERT_NE(chart, nullptr);
    EXPECT_GT(colours(shot, areaOf(table, &view)), 2);
    EXPECT_GT(colours(shot, areaOf(chart, &view)), 8);
    EXPECT_GT(reddish(shot, canvasArea), 1000);
    // The blocks stand one below the other.
    EXPECT_LT(areaOf(table, &view).bottom(), areaOf(chart, &view).top());
    EXPECT_LT(areaOf(chart, &view).bottom(), canvasArea.top());
    // The height the canvas block asks for.
    EXPECT_EQ(canvasArea.height(), 140);
}

} // namespace
