// Any visual spec an agent sends is drawn, drawn again with its blocks moved one place on (each
// keeping the state of the block that was there), and painted. Charts and canvases are drawn
// by the engine plugin, which is not loaded here: their blocks are drawn as unknown ones, and
// the chart's points and the canvas's height are read directly.
#include "app/conversation/blocks/CanvasPage.h"
#include "app/conversation/blocks/Cell.h"
#include "app/conversation/blocks/VisualBlock.h"
#include "app/conversation/blocks/VisualChart.h"
#include "app/conversation/blocks/VisualView.h"
#include "app/conversation/blocks/VisualViewWidget.h"
#include "fuzz/Require.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWidget>
#include <cmath>
#include <cstdint>
#include <memory>

namespace {

// Made once and never destroyed: the process ends without taking widgets down in order.
void startApplication()
{
    static int argc = 1;
    static char name[] = "VisualBlockFuzz";
    static char* argv[] = {name, nullptr};
    if (QApplication::instance())
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(argc, argv);
}

bool drawnByEngine(const QJsonObject& block)
{
    const QJsonValue type = block.value(QLatin1String("type"));
    return type == QLatin1String("chart") || type == QLatin1String("canvas");
}

// Reads what the engine would draw, and gives the value back with its engine blocks renamed.
QJsonValue readEngineBlocks(const QJsonValue& value)
{
    if (value.isArray()) {
        QJsonArray array;
        for (const QJsonValue& element : value.toArray())
            array.append(readEngineBlocks(element));
        return array;
    }
    if (!value.isObject())
        return value;
    QJsonObject object = value.toObject();
    if (drawnByEngine(object)) {
        const Record block(object);
        for (const VisualChart::Point& point : VisualChart::points(block))
            require(!std::isnan(point.xValue) && !std::isnan(point.y));
        VisualChart::kind(block);
        const int height = CanvasPage::height(block);
        require(height >= 0 && height <= QWIDGETSIZE_MAX);
        CanvasPage::page(block.text(QStringLiteral("html")));
        object.insert(QLatin1String("type"), QStringLiteral("drawn by the engine"));
    }
    for (auto it = object.begin(); it != object.end(); ++it)
        *it = readEngineBlocks(*it);
    return object;
}

void readBlocks(const QList<Record>& blocks)
{
    for (const Record& block : blocks) {
        VisualBlock::type(block);
        VisualBlock::tone(block.text(QStringLiteral("tone")));
        const VisualBlock::Table table = VisualBlock::table(block);
        require(table.header.size() ==
                block.fields().value(QLatin1String("columns")).toArray().size());
        VisualBlock::caption(block);
        VisualBlock::selectStart(block);
        for (int option = -1; option < 3; ++option)
            VisualBlock::answerSymbol(block, option, option + 1);
        for (auto it = block.fields().begin(); it != block.fields().end(); ++it)
            cell(*it);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    startApplication();
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!document.isObject())
        return 0;
    const QJsonObject spec = readEngineBlocks(document.object()).toObject();
    VisualView::live(spec);
    const Record record(spec);
    const QList<Record> blocks = record.records(QStringLiteral("blocks"));
    readBlocks(blocks);

    QStringList chosen;
    const auto view = std::make_unique<VisualViewWidget>(
        record, [&chosen](const QString& text) { chosen.append(text); });
    view->resize(480, 200);
    view->grab();
    // Each block then takes the place, and the state, of the one before it.
    QJsonArray moved = spec.value(QLatin1String("blocks")).toArray();
    if (!moved.isEmpty()) {
        moved.removeFirst();
        QJsonObject next = spec;
        next.insert(QLatin1String("blocks"), moved);
        view->setSpec(Record(next));
        view->grab();
    }
    return 0;
}
