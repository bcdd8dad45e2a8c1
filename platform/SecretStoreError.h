#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// A secret store that could not do what was asked, with its own status number and text.
class SecretStoreError : public std::exception
{
public:
    SecretStoreError(int status, QString description);

    int status() const { return m_status; }
    // The store holds the item but will not open it now (a locked keyring, a refused prompt).
    bool locked() const;
    const QString& description() const { return m_description; }

    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    int m_status;
    QString m_description;
    QByteArray m_utf8;
};
