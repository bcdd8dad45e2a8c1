#pragma once

#include <QString>
#include <exception>

// The sentence a failure shows the person: an Error's message, else the exception's text.
QString failureText(const std::exception& failure);

// The text with spaces and tabs (not line breaks) taken off both ends.
QString trimSpacesAndTabs(const QString& text);
