#pragma once

#include "client/api/Record.h"

#include <QList>
#include <QString>

// The plotted points of a chart block: values paired with the shared labels by position, then
// each series' explicit [x, y] pairs.
class VisualChart
{
public:
    struct Point
    {
        int id = 0;
        QString series;
        // The category: a label, or the text of an explicit x.
        QString x;
        double xValue = 0;
        double y = 0;

        friend bool operator==(const Point&, const Point&) = default;
    };

    enum class Kind
    {
        Bar,
        Line,
        Area,
        Scatter,
        Pie
    };

    static QList<Point> points(const Record& block);
    // Anything but an exact known kind draws bars.
    static Kind kind(const Record& block);
    // What the plotted x and y values are called.
    static QString xName(const Record& block);
    static QString yName(const Record& block);
    static QString emptyNote();
};
