/*
 * Overrides one environment variable within a scope and then puts back its earlier value or its
 * absence.
 */
#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <optional>

// Sets an environment variable, or removes it, for the life of the object.
class ScopedVariable
{
public:
    ScopedVariable(const char* name, const std::optional<QByteArray>& value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_previous(qgetenv(name))
    {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    ~ScopedVariable()
    {
        if (m_had)
            qputenv(m_name, m_previous);
        else
            qunsetenv(m_name);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    // Kept as a pointer, not copied: the name must outlive the object, as a string literal does.
    const char* m_name;
    bool m_had;
    QByteArray m_previous;
};
