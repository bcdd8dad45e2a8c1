#pragma once

#include <QByteArray>

// What one run of Git gave: its exit status (-1 when it could not be launched or did not exit
// normally) and everything it wrote to its standard output.
struct GitResult
{
    int status = -1;
    QByteArray out;
};
