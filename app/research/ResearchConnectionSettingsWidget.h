#pragma once

#include "app/research/ResearchConnectionSettings.h"
#include "app/research/ResearchRequest.h"

#include <QWidget>

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "Research connection" as drawn: a spinner until the first answer, then the connect form or
// the connected view. It reads the connection each time it is made.
class ResearchConnectionSettingsWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ResearchConnectionSettingsWidget(const ResearchRequest& context,
                                              QWidget* parent = nullptr);

    ResearchConnectionSettings& settings() const { return *m_settings; }

private:
    QWidget* connectForm();
    QWidget* connectedView(const ResearchRequest& context);
    void redraw();
    void redrawLinks();
    void askDisconnect();

    ResearchConnectionSettings* m_settings;
    std::function<void(const QUrl&)> m_openUrl;
    QWidget* m_form;
    QWidget* m_waiting;
    QWidget* m_connect;
    QWidget* m_connected;
    QLabel* m_intro;
    QLabel* m_formHeader;
    QLineEdit* m_url;
    QLineEdit* m_key;
    QPushButton* m_connectButton;
    QPushButton* m_cancel;
    QLabel* m_message;
    QLabel* m_address;
    QPushButton* m_open;
    QLabel* m_status;
    QCheckBox* m_enabled;
    QBoxLayout* m_links;
    QLineEdit* m_slug;
    QComboBox* m_project;
    QPushButton* m_link;
};
