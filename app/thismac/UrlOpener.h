#pragma once

class QUrl;

// Opens a web page in the person's browser.
class UrlOpener
{
public:
    virtual ~UrlOpener() = default;

    virtual void open(const QUrl& url) = 0;

    // The desktop's default browser, for production code.
    static UrlOpener& system();
};
