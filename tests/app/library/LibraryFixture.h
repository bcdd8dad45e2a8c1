/*
 * Supplies the ids, JSON entries and scripted callbacks that the library tests share. A test sets
 * the projects and paths, hands the result of request() to a view, and afterwards reads what the
 * callbacks recorded.
 */
#pragma once

#include "app/library/LibraryRequest.h"
#include "tests/app/WorkspaceFixture.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/WaitUntil.h"

#include <QJsonArray>
#include <QJsonObject>

using namespace Qt::StringLiterals;

inline const QString projectId = u"7c9e6679-7425-40de-944b-e07fc1f90ae7"_s;
inline const QString folderId = u"3d2c1b0a-9f8e-4d7c-8b6a-5f4e3d2c1b0a"_s;
inline const QString fileId = u"5a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d"_s;
inline const QString versionOne = u"11111111-2222-4333-8444-555555555555"_s;
inline const QString versionTwo = u"0c1d2e3f-4a5b-4c6d-8e7f-9a0b1c2d3e4f"_s;
inline const QString versionThree = u"9b2d4f60-1a3c-4e5f-8a7b-6c5d4e3f2a1b"_s;

inline QJsonObject folderEntry()
{
    return {{u"id"_s, folderId},
            {u"kind"_s, u"folder"_s},
            {u"name"_s, u"Plans"_s},
            {u"parentId"_s, QJsonValue::Null},
            {u"deletedAt"_s, QJsonValue::Null}};
}

// The current version id and the number 2 belong together. Tests that list versions give
// versionTwo the number 2 as well, so change them together.
inline QJsonObject fileEntry()
{
    return {{u"id"_s, fileId},          {u"kind"_s, u"file"_s},
            {u"name"_s, u"notes.md"_s}, {u"currentVersionId"_s, versionTwo},
            {u"version"_s, 2},          {u"size"_s, 5}};
}

inline QJsonObject listAnswer(const QList<QJsonObject>& entries)
{
    QJsonArray all;
    for (const QJsonObject& entry : entries)
        all.append(entry);
    return {{u"entries"_s, all}};
}

// The file library over the fake server, with the file dialogs and the clipboard scripted.
class LibraryFixture : public WorkspaceFixture
{
protected:
    // The callbacks capture the fixture and read its members when called, so a test may set a path
    // after building its view, but the view must be destroyed before the fixture.
    LibraryRequest request(LibraryLocation place = {}, QString title = u"My files"_s)
    {
        return LibraryRequest{
            api,
            std::move(place),
            std::move(title),
            [this] { return projects; },
            clock,
            [this] { return uploadPath; },
            [this](QString name) {
                // Records the suggested name, then answers with the scripted path as a save dialog
                // would.
                proposed.append(name);
                return savePath;
            },
            [this](const QString& text) { copied.append(text); },
            [this] { ++dismissed; },
        };
    }

    QList<Record> projects;
    QString uploadPath;
    QString savePath;
    QStringList proposed;
    QStringList copied;
    int dismissed = 0;
};
