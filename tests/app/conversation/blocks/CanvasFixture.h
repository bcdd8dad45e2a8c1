#pragma once

#include "tests/support/WaitUntil.h"

#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <memory>
#include <optional>

// Runs a script in a page and waits for its answer, as text.
inline QString evaluate(QWebEnginePage* page, const QString& script)
{
    // Shared: an answer that comes after the wait has nowhere else to go.
    auto result = std::make_shared<std::optional<QString>>();
    page->runJavaScript(script, [result](const QVariant& value) { *result = value.toString(); });
    waitUntil([&] { return result->has_value(); }, 20'000);
    return result->value_or(QStringLiteral("<no answer>"));
}

// Waits for the page's own script to set the document title to `title`.
inline bool titled(QWebEnginePage* page, const QString& title)
{
    return waitUntil([&] { return page->title() == title; }, 30'000);
}
