#pragma once

#include "app/kit/ApplicationPalette.h"
#include "app/shell/SchemePalette.h"

#include <QApplication>

inline const char* schemeName(Appearance::Scheme scheme)
{
    return scheme == Appearance::Scheme::dark ? "dark" : "light";
}

// The scheme's palette, as the appearance setting gives it.
inline QPalette schemed(Appearance::Scheme scheme)
{
    return schemePalette(scheme, QApplication::palette());
}

// The application's palette for the length of a test, as the appearance setting gives it.
class AppliedScheme
{
public:
    AppliedScheme() : m_before(QApplication::palette()) {}
    ~AppliedScheme() { setApplicationPalette(m_before); }
    AppliedScheme(const AppliedScheme&) = delete;
    AppliedScheme& operator=(const AppliedScheme&) = delete;

    void apply(Appearance::Scheme scheme) { setApplicationPalette(schemed(scheme)); }

private:
    QPalette m_before;
};
