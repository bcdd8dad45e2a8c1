#pragma once

#include <QString>

// A one-line code change that a sample session suggests, with why it is right and how to test it.
struct VodaChange
{
    QString file;
    QString before;
    QString after;
    QString explanation;
    QString test;

    friend bool operator==(const VodaChange&, const VodaChange&) = default;
};
