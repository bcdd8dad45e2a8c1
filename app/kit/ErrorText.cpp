#include "app/kit/ErrorText.h"

#include "app/account/FailureText.h"

QString errorText(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        return failureText(failure);
    } catch (...) {
        return QStringLiteral("The operation couldn't be completed.");
    }
}
