#pragma once

#include "app/library/LibraryRequest.h"

#include <QList>
#include <QWidget>
#include <optional>

class LibraryView;
class NavigationStack;
class Problem;
class RowsInSight;
class SectionBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

// One folder of the file library as drawn: places, search, new folder and upload, and the
// entries. Folders, the trash, project roots and files are pushed on `stack`.
class LibraryViewWidget : public QWidget
{
    Q_OBJECT

public:
    LibraryViewWidget(LibraryRequest request, NavigationStack* stack, QWidget* parent = nullptr);

    LibraryView& view() const { return *m_view; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void redraw();
    void redrawEntries();
    QWidget* entryRow(const Record& entry);
    QToolButton* actionsMenu(const Record& entry);
    void push(LibraryRequest request);
    void openFile(const Record& entry);
    void askName();
    void askTrash(const Record& entry);
    void saveExport();

    LibraryView* m_view;
    NavigationStack* m_stack;
    Problem* m_problem;
    QWidget* m_places;
    QToolButton* m_projects;
    QWidget* m_searchSection;
    QLineEdit* m_search;
    QWidget* m_adding;
    QProgressBar* m_progress;
    SectionBox* m_entriesSection;
    QLabel* m_empty;
    RowsInSight* m_entries;
    QWidget* m_list;
    std::optional<QList<Record>> m_drawn;
    bool m_saving = false;
};
