#pragma once

#include "client/api/Record.h"

#include <QWidget>

class QChart;
class QChartView;

// A chart block: its title, then its points as bars, lines, stacked areas, scattered points or
// a pie, coloured by series; or the note for a chart with nothing to plot.
class VisualChartWidget : public QWidget
{
    Q_OBJECT

public:
    explicit VisualChartWidget(const Record& block, QWidget* parent = nullptr);

    // None when there is nothing to plot.
    QChart* chart() const;

private:
    QChartView* m_view = nullptr;
};
