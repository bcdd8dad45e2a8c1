/*
 * Lets a test state a request as a value and compare it with what client code builds. A row of a
 * case table holds a callable and the outcome it must have; expectCases runs each row through
 * gives, which calls the callable, catches a VudiError and settles whether a request or a refusal
 * was wanted. Requests then go to sameChange, whose failure text comes from describe. The small
 * builders post, get, json and record keep the expected side of a row short.
 */
#pragma once

#include "client/api/Change.h"
#include "client/api/Record.h"
#include "client/api/VudiError.h"

#include <QJsonDocument>
#include <QString>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <variant>

// Exact comparison of prepared requests, and tables of request-action cases built on it.

inline std::string describe(const Change& change)
{
    // For a GET of /api/chats/c1 with limit 80 this gives "GET /api/chats/c1 ?limit=80 <no body>";
    // an empty body prints as {} instead, so the two can be told apart in a failure.
    std::string text = change.method.toStdString() + ' ' + change.path.toStdString();
    for (auto it = change.query.begin(); it != change.query.end(); ++it)
        text += " ?" + it.key().toStdString() + '=' + it.value().toStdString();
    text += change.body
                ? ' ' + QJsonDocument(*change.body).toJson(QJsonDocument::Compact).toStdString()
                : std::string(" <no body>");
    return text;
}

inline void PrintTo(const Change& change, std::ostream* out)
{
    *out << describe(change);
}

// Same path, method, query and body; no body differs from an empty body, and a body must
// serialise to the same bytes (so 5000000000 stays an integer).
inline testing::AssertionResult sameChange(const Change& actual, const Change& expected)
{
    // The has_value comparison runs first, so past it both bodies exist or neither does, and
    // expected.body can be dereferenced whenever actual.body is set.
    const bool sameBody =
        actual.body.has_value() == expected.body.has_value() &&
        (!actual.body || (*actual.body == *expected.body &&
                          QJsonDocument(*actual.body).toJson(QJsonDocument::Compact) ==
                              QJsonDocument(*expected.body).toJson(QJsonDocument::Compact)));
    if (actual.path == expected.path && actual.method == expected.method &&
        actual.query == expected.query && sameBody)
        return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << "\n  actual:   " << describe(actual) << "\n  expected: " << describe(expected);
}

// A JSON object written as text, for tables that read like the wire.
inline QJsonObject json(const char* text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text), &error);
    // ADD_FAILURE marks the test as failed but does not stop it, so the caller goes on with the
    // empty object that a failed parse or a non-object yields.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        ADD_FAILURE() << "bad JSON in test: " << text;
    return document.object();
}

inline Record record(const char* text)
{
    return Record(json(text));
}

inline Change post(const QString& path, const QJsonObject& body)
{
    return Change{path, QStringLiteral("POST"), body, {}};
}

inline Change get(const QString& path)
{
    return Change{path, QStringLiteral("GET"), std::nullopt, {}};
}

// What one case must give: a request, or the refusal sentence (status 0, no code).
struct Refusal
{
    QString sentence;
};
using Outcome = std::variant<Change, Refusal>;

inline testing::AssertionResult gives(const std::function<Change()>& build, const Outcome& expected)
{
    try {
        const Change change = build();
        if (const auto* refusal = std::get_if<Refusal>(&expected))
            return testing::AssertionFailure()
                   << "built " << describe(change)
                   << "\n  instead of refusing: " << refusal->sentence.toStdString();
        // The Refusal alternative has been ruled out above, so this std::get cannot throw.
        return sameChange(change, std::get<Change>(expected));
    } catch (const VudiError& error) {
        // A refusal is a thrown VudiError; an exception of another type passes through to the test
        // framework.
        const auto* refusal = std::get_if<Refusal>(&expected);
        if (!refusal)
            return testing::AssertionFailure()
                   << "refused: " << error.message().toStdString() << "\n  instead of building "
                   << describe(std::get<Change>(expected));
        if (error.message() != refusal->sentence || error.status() != 0 || !error.code().isEmpty())
            return testing::AssertionFailure()
                   << "refused with \"" << error.message().toStdString() << "\" (status "
                   << error.status() << ", code \"" << error.code().toStdString()
                   << "\")\n  expected: \"" << refusal->sentence.toStdString()
                   << "\" (status 0, no code)";
        return testing::AssertionSuccess();
    }
}

// One row of a request-action table.
struct ActionCase
{
    const char* name;
    std::function<Change()> build;
    Outcome expected;
};

inline void expectCases(const std::vector<ActionCase>& cases)
{
    for (const ActionCase& row : cases) {
        // Adds the row's name to failure messages; EXPECT_TRUE lets the remaining rows run after
        // one fails.
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(gives(row.build, row.expected));
    }
}
