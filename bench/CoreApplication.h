#pragma once

#include <QCoreApplication>

// The one application object of the benchmarks program, made by the first benchmark that needs
// an event loop.
inline void ensureCoreApplication()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "benchmarks";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
}
