#pragma once

#include "app/settings/AccessSettings.h"

#include <QPointer>
#include <QWidget>

class QBoxLayout;
class QMessageBox;

// The "Access rules" page as drawn. It loads when made, on the refresh key and after the web
// panel of a coworker's page closes.
class AccessSettingsWidget : public QWidget
{
    Q_OBJECT

public:
    // Shows a server page in the web panel and calls `closed` when the panel goes.
    using OpenWeb = std::function<void(ServerPage page, std::function<void()> closed)>;

    AccessSettingsWidget(SettingsRequest context, OpenWeb openWeb, QWidget* parent = nullptr);

    AccessSettings& settings() const { return *m_settings; }

private:
    void redraw();
    void content(QBoxLayout& rows);
    QWidget* ruleRow(const Record& line);
    void showConfirmation();

    AccessSettings* m_settings;
    OpenWeb m_openWeb;
    QWidget* m_form;
    QBoxLayout* m_content = nullptr;
    QPointer<QMessageBox> m_question;
};
