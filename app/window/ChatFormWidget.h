#pragma once

#include "app/window/ChatForm.h"

#include <QPointer>
#include <QSize>
#include <QWidget>

class Problem;
class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMessageBox;
class QPushButton;
class SheetHost;
class Workspace;

// The chat and project form as drawn: a grouped form with Cancel and "Create" or "Save".
class ChatFormWidget : public QWidget
{
    Q_OBJECT

public:
    ChatFormWidget(Workspace& workspace, std::optional<QString> projectID,
                   std::optional<Record> chat, bool createProject, ChatForm::Done done,
                   QWidget* parent = nullptr);

    // Opens the form in a sheet of `size` over `parent`; the sheet closes once `done` ran.
    static SheetHost* present(Workspace& workspace, std::optional<QString> projectID,
                              std::optional<Record> chat, bool createProject, ChatForm::Done done,
                              QSize size, QWidget* parent);

    ChatForm& form() const { return *m_form; }

private:
    void redraw();
    void fill(QComboBox& picker, const QList<ChatForm::Choice>& choices, const QString& value);
    void showMoveQuestion();

    ChatForm* m_form;
    Problem* m_problem;
    QLineEdit* m_name;
    QWidget* m_modeRow;
    QAbstractButton* m_chatMode;
    QAbstractButton* m_agentMode;
    QComboBox* m_engine;
    QComboBox* m_project;
    QComboBox* m_model;
    QComboBox* m_thinking;
    QCheckBox* m_rurur;
    QLabel* m_rururUpdate;
    QCheckBox* m_memory;
    QPushButton* m_cancel;
    QPushButton* m_confirm;
    QPointer<QMessageBox> m_moveQuestion;
};
