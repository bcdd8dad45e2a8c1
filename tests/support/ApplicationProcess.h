#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <memory>

// The application program itself, started as a desktop starts it with `arguments`, in
// `environment`, keeping what it saves (its own and the host's) under `dataHome`.
std::unique_ptr<QProcess>
startApplication(const QString& dataHome, const QStringList& arguments,
                 QProcessEnvironment environment = QProcessEnvironment::systemEnvironment());
