/*
 * A widget that owns one TransfersView and mirrors it: the redraw methods copy its state into the
 * widgets, and the m_drawn fields remember what was last drawn so unchanged rows are kept.
 */
#pragma once

#include "app/chatfiles/TransfersRequest.h"

#include <QList>
#include <QWidget>
#include <optional>

class Problem;
class QBoxLayout;
class SectionBox;
class SelectableText;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class TransfersView;

// "Files and transfers" as drawn: the selected file with its destination, the workspace folder,
// and the chat's transfers.
class TransfersViewWidget : public QWidget
{
    Q_OBJECT

public:
    explicit TransfersViewWidget(TransfersRequest request, QWidget* parent = nullptr);

    TransfersView& view() const { return *m_view; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void redraw();
    void redrawSelection();
    void redrawEntries();
    void redrawTransfers();
    QWidget* transferRow(const Record& transfer);
    void save();

    // A child of this widget, set in the constructor and never replaced.
    TransfersView* m_view;
    QWidget* m_list;
    QPushButton* m_refresh;
    Problem* m_problem;
    QProgressBar* m_progress;
    QGroupBox* m_selection;
    SelectableText* m_file;
    QPushButton* m_preview;
    SelectableText* m_previewText;
    QPushButton* m_edit;
    QComboBox* m_destination;
    QLineEdit* m_path;
    QPushButton* m_request;
    SectionBox* m_folder;
    QPushButton* m_up;
    QWidget* m_upload;
    QLabel* m_noFiles;
    QBoxLayout* m_entries;
    QLabel* m_more;
    QBoxLayout* m_transfers;
    // What the rows were last drawn from.
    std::optional<QList<Record>> m_drawnEntries;
    QString m_drawnFile;
    std::optional<QList<Record>> m_drawnTransfers;
    std::optional<QList<Record>> m_drawnTargets;
    // Kept apart from m_drawnTargets, which redrawSelection updates first; sharing that field
    // would hide a change of chat names from redrawTransfers.
    QList<Record> m_namedBy;
    // True from the queuing of save until its dialog returns.
    bool m_saving = false;
};
