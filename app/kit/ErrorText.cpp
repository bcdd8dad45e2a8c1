/*
 * Chooses the sentence by the error's dynamic type, and the first match wins. The pointer overload
 * rethrows to reach the exception itself.
 */
#include "app/kit/ErrorText.h"

#include "client/api/Error.h"
#include "client/api/JsonParseError.h"

QString errorText(const std::exception& error)
{
    // The parser's own complaint ("unterminated string") means nothing to the person.
    if (dynamic_cast<const JsonParseError*>(&error))
        return QStringLiteral("The server's answer could not be read.");
    if (const auto* ours = dynamic_cast<const Error*>(&error))
        return ours->message();
    return QString::fromUtf8(error.what());
}

QString errorText(const std::exception_ptr& error)
{
    try {
        // `error` must not be null, as the standard requires.
        std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        return errorText(failure);
    } catch (...) {
        // Reached by a thrown value outside std::exception, such as an int.
        return QStringLiteral("The operation couldn't be completed.");
    }
}
