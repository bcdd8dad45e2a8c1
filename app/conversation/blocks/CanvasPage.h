#pragma once

#include "client/api/Record.h"

#include <QByteArray>
#include <QString>

// The document of a canvas block: a fixed head whose policy forbids loading anything, then the
// agent's HTML as it is. The parser completes the document.
class CanvasPage
{
public:
    static QString head();
    static QString page(const QString& html);
    // Whether the engine can take `page` as the address it loads text from: it refuses one
    // longer than 2 MB.
    static bool fitsAnAddress(const QString& page);
    // The script that writes `page` into the document the head alone made, for a page that
    // does not fit an address: it keeps that document's policy and seal.
    static QString writing(const QString& page);
    // The page's height: 320 unless the block gives a whole number; never below 0 nor above
    // what a widget can be.
    static int height(const Record& block);
    // Removes the WebRTC constructors before any of the page's scripts run: the content
    // policy does not cover peer connections.
    static QString sealScript();
};
