#pragma once

#include <QJsonValue>
#include <QString>
#include <functional>

// What a visual spec means apart from drawing it: the callback that carries a picked choice
// out, and the test for values that only the web client computes.
class VisualView
{
public:
    using Choose = std::function<void(const QString& text)>;

    // Whether the value holds, at any depth, a template ("{{"), an object naming a "source" or
    // an "fn", or an input block.
    static bool live(const QJsonValue& value);

    static QString liveNote();
};
