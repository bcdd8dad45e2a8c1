#pragma once

#include "app/library/TextEditorRequest.h"
#include "client/documents/TextDocument.h"

#include <QObject>
#include <QString>
#include <optional>
#include <qcorotask.h>

class ScreenActivity;

// The plain-text editor of one file. Every save is made against the base the file was opened
// (or last saved) with, so a change someone else saved meanwhile comes back as a conflict and is
// never overwritten; the person then copies their text, reloads or keeps editing.
class TextFileEditor : public QObject
{
    Q_OBJECT

public:
    explicit TextFileEditor(TextEditorRequest request, QObject* parent = nullptr);

    const std::optional<TextDocument>& document() const { return m_document; }
    const QString& text() const { return m_text; }
    // The text differs from the document as opened or last saved; never before the first open.
    bool dirty() const { return m_document && m_text != m_document->text; }
    QString title() const;
    bool canSave() const;
    bool unprotected() const { return m_document && m_document->unprotected; }
    ScreenActivity& activity() const { return *m_activity; }
    // The problem line gives way to the conflict alert while it is up.
    std::optional<QString> problemLine() const;
    bool conflict() const { return m_conflict; }
    bool leaving() const { return m_leaving; }
    QString discardQuestion() const;

    // The screen is shown: opens the file unless it is open already.
    void appear();
    // Opens (again), from "Retry" and from the conflict's reload; the newest open wins.
    void open();
    QCoro::Task<void> opening();
    void setText(const QString& text);
    // Saves the text as it is now; dropped while a save runs.
    void save();

    // The conflict alert's answers; each closes it.
    void copyMyText();
    void reloadNewest();
    void keepEditing();

    // "Discard…", then the confirmation's answers.
    void askToLeave();
    void discard();
    void stay();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> saving(TextDocument document, QString text);

    TextEditorRequest m_request;
    ScreenActivity* m_activity;
    std::optional<TextDocument> m_document;
    QString m_text;
    bool m_conflict = false;
    bool m_leaving = false;
    int m_opens = 0;
};
