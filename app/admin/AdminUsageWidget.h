#pragma once

#include "app/admin/AdminRequest.h"

#include <QWidget>

class AdminUsage;
class QVBoxLayout;

// The usage page as drawn: the period picker above the models and the people.
class AdminUsageWidget : public QWidget
{
    Q_OBJECT

public:
    explicit AdminUsageWidget(const AdminRequest& request, QWidget* parent = nullptr);

    AdminUsage& usage() const { return *m_usage; }

private:
    void redraw();

    AdminUsage* m_usage;
    QVBoxLayout* m_models;
    QVBoxLayout* m_people;
};
