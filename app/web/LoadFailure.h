#pragma once

#include <QString>
#include <QWebEngineLoadingInfo>

// The problem line of a page the engine could not load, in the panel's own words: the
// engine's error text is a fragment of its error page, not a sentence for a person.
QString loadFailure(QWebEngineLoadingInfo::ErrorDomain domain, int code);
