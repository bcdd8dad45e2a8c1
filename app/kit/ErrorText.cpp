#include "app/kit/ErrorText.h"

#include "client/api/Error.h"

QString errorText(const std::exception& error)
{
    if (const auto* ours = dynamic_cast<const Error*>(&error))
        return ours->message();
    return QString::fromUtf8(error.what());
}

QString errorText(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        return errorText(failure);
    } catch (...) {
        return QStringLiteral("The operation couldn't be completed.");
    }
}
