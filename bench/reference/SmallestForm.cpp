#include "app/FirstPaintProbe.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

// The smallest Qt widget program with a form: the yardstick of the start-up benchmark.
int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    installFirstPaintProbe(application);
    QWidget form;
    auto* column = new QVBoxLayout(&form);
    column->addWidget(new QLineEdit(&form));
    auto* submit = new QPushButton(QStringLiteral("Sign In"), &form);
    submit->setObjectName(QStringLiteral("sign-in"));
    column->addWidget(submit);
    form.show();
    return QApplication::exec();
}
