#pragma once

#include "app/team/TeamRequest.h"

#include <QWidget>
#include <optional>

class CoworkerEditor;
class Problem;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The coworker editor as drawn: its controls are made once and take the form's values with
// their signals blocked, so typing is never interrupted by a redraw.
class CoworkerEditorWidget : public QWidget
{
    Q_OBJECT

public:
    CoworkerEditorWidget(TeamRequest request, std::optional<QString> id, QWidget* parent = nullptr);

    CoworkerEditor& editor() const { return *m_editor; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void redraw();
    void fillChoices();
    void showPage(const class ServerPage& page);
    void askDeletion();

    CoworkerEditor* m_editor;
    QLabel* m_title;
    Problem* m_problem;
    QLabel* m_created;
    QGroupBox* m_about;
    QLabel* m_description;
    QLabel* m_handle;
    QLabel* m_archived;
    QLabel* m_sees;
    QCheckBox* m_notifications;
    QLabel* m_muted;
    QGroupBox* m_manage;
    QPushButton* m_archive;
    QWidget* m_delete;
    QPushButton* m_deleteButton;
    QWidget* m_stale;
    QGroupBox* m_settings;
    QComboBox* m_scope;
    QLineEdit* m_name;
    QLineEdit* m_responsibility;
    QPlainTextEdit* m_instructions;
    QComboBox* m_harness;
    QComboBox* m_model;
    QComboBox* m_thinking;
    QPushButton* m_save;
};
