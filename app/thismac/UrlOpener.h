#pragma once

class QUrl;

// Opens a web page in the person's browser.
class UrlOpener
{
public:
    virtual ~UrlOpener() = default;

    // False when the desktop could not open it (no browser, say).
    virtual bool open(const QUrl& url) = 0;

    // The desktop's default browser, for production code.
    static UrlOpener& system();
};
