#pragma once

#include <QByteArray>
#include <QList>

// What reading one process's environment gave: its entries ("NAME=value", without the ending
// NUL), or that the process is gone, or that it exists (or may) but cannot be read.
struct ProcessEnvironment
{
    enum class State
    {
        Entries,
        Gone,
        Unreadable,
    };

    State state = State::Unreadable;
    QList<QByteArray> entries;

    static ProcessEnvironment of(QList<QByteArray> entries)
    {
        return {State::Entries, std::move(entries)};
    }
    static ProcessEnvironment gone() { return {State::Gone, {}}; }
    static ProcessEnvironment unreadable() { return {State::Unreadable, {}}; }

    // The entries of an environment block: NUL-terminated strings up to the first empty one or
    // the end of the data; a last entry without its NUL still counts.
    static QList<QByteArray> parse(const QByteArray& block);
};
