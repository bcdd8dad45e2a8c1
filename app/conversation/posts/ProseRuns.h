#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

class ProseLabel;
class QVBoxLayout;

// Prose in several runs of paragraphs (see TextPieces), one label each, stacked without a gap
// so that they read as one text. A new text lays out again only the runs that changed.
class ProseRuns : public QWidget
{
    Q_OBJECT

public:
    explicit ProseRuns(const QStringList& runs, QWidget* parent = nullptr);

    void setRuns(const QStringList& runs);

private:
    QVBoxLayout* m_layout;
    QStringList m_runs;
    QList<ProseLabel*> m_labels;
};
