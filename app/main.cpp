#include <QApplication>
#include <QLabel>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velquarin Voda"));
    QApplication::setDesktopFileName(QStringLiteral("com.velquarin.voda"));
    QLabel placeholder(QStringLiteral("Velquarin Voda"));
    placeholder.setObjectName(QStringLiteral("placeholder"));
    placeholder.resize(1040, 730);
    placeholder.show();
    return QApplication::exec();
}
