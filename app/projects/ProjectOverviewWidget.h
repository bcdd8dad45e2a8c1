#pragma once

#include "app/projects/ProjectOverview.h"

#include <QWidget>

class QBoxLayout;
class QGroupBox;

// Draws a project's overview on a sheet's stack; opening a conversation or deleting the
// project closes the whole sheet.
class ProjectOverviewWidget : public QWidget
{
    Q_OBJECT

public:
    ProjectOverviewWidget(ProjectsRequest request, Record project, QWidget* parent = nullptr);

    ProjectOverview& overview() { return *m_view; }

private:
    void redraw();
    QWidget* conversationRow(const Record& chat);
    QWidget* storageRow(const Record& entry);
    void chooseUpload();
    void offerSave(const QByteArray& bytes, const QString& name);
    void askRemoval(const Record& entry);
    void askDeletion();

    ProjectOverview* m_view;
    QWidget* m_form;
    QBoxLayout* m_conversations = nullptr;
    QBoxLayout* m_storage = nullptr;
    QGroupBox* m_ownerSection;
};
