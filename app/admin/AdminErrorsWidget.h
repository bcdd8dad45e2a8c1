#pragma once

#include "app/admin/AdminRequest.h"

#include <QWidget>

class AdminErrors;
class QGroupBox;
class QPushButton;
class QVBoxLayout;
class SelectableText;

// The error look-up as drawn: the reference field with "Look up", then the report and what the
// person saw, when there is a report.
class AdminErrorsWidget : public QWidget
{
    Q_OBJECT

public:
    explicit AdminErrorsWidget(const AdminRequest& request, QWidget* parent = nullptr);

    AdminErrors& errors() const { return *m_errors; }

private:
    void redraw();

    AdminErrors* m_errors;
    QPushButton* m_lookup;
    QGroupBox* m_report;
    QVBoxLayout* m_rows;
    QGroupBox* m_seen;
    SelectableText* m_response;
};
