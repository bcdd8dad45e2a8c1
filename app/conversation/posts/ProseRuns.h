#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

class QLabel;
class QVBoxLayout;

// Prose in several runs of paragraphs (see TextPieces), one label each, stacked without a gap
// so that they read as one text. A new text lays out again only the runs that changed.
class ProseRuns : public QWidget
{
    Q_OBJECT

public:
    explicit ProseRuns(const QStringList& runs, QWidget* parent = nullptr);

    void setRuns(const QStringList& runs);

    // The label of one run, or of prose that is a single run.
    static QLabel* label(const QString& html, QWidget* parent = nullptr);

private:
    QVBoxLayout* m_layout;
    QStringList m_runs;
    QList<QLabel*> m_labels;
};
