#pragma once

#include <QJsonValue>
#include <QString>

// The text a stat value, a table cell or a chart label shows for any JSON value: strings as
// they are, booleans as Yes or No, numbers as plain decimals, everything else as nothing.
QString cell(const QJsonValue& value);
