/*
 * Puts a conversation widget on screen for tests and feeds it chat events as JSON frames. The
 * constructor selects chat c1, and show() lists the chat record, builds the widget over the same
 * workspace and sizes it, so show() must run before the helpers that reach through the widget.
 * Frames go into the workspace's open chat, not into the widget, which draws from that shared
 * state. startAnswer() and endAnswer() settle by themselves; after pushDelta() or streamWords()
 * the test calls settle() once it needs the redraw.
 */
#pragma once

#include "tests/app/conversation/screen/ScreenFixture.h"

#include "app/conversation/ConversationViewWidget.h"
#include "app/conversation/TranscriptList.h"
#include "app/conversation/TranscriptViewWidget.h"
#include "app/kit/ScreenRegistry.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QScrollBar>
#include <memory>

// The conversation screen of chat c1 as the window shows it, open, with the live frames of an
// answer streaming in and ending.
class ConversationWidgetFixture : public ScreenFixture
{
protected:
    // The open chat, so live frames reach its transcript.
    ConversationWidgetFixture() { workspace->openChat().select(QStringLiteral("c1")); }

    // A second call replaces the widget, so a reference kept from an earlier call is no longer
    // valid.
    ConversationViewWidget& show(const QJsonObject& chat, QSize size = {900, 700})
    {
        // The chat is listed first because the widget is handed its id, not its record.
        PartWrites::setChats(*workspace, {Record(chat)});
        widget = std::make_unique<ConversationViewWidget>(
            *workspace, sheets, chat.value(QStringLiteral("id")).toString(), screens);
        widget->resize(size);
        widget->show();
        settle();
        return *widget;
    }

    // Lets the coalesced redraw of the list happen.
    void settle()
    {
        widget->transcript()->flush();
        QCoreApplication::processEvents();
    }

    TranscriptList& list() const { return *widget->transcript()->list(); }
    QScrollBar& bar() const { return *list().verticalScrollBar(); }

    // Searches the widget's descendants by object name; null when none has both that name and type
    // T.
    template <typename T = QWidget> T* find(const QString& name) const
    {
        return widget->findChild<T*>(name);
    }

    // Despite the name, each call sends a whole user message with `delta` as its content. The
    // counter gives each its own timestamp, 100001 and then 100002, so that two pushes don't share
    // one post id.
    void pushDelta(const QString& delta)
    {
        workspace->openChat().receive(Record(QJsonObject{
            {QStringLiteral("type"), QStringLiteral("pi")},
            {QStringLiteral("chatId"), QStringLiteral("c1")},
            {QStringLiteral("event"),
             QJsonObject{{QStringLiteral("type"), QStringLiteral("message_start")},
                         {QStringLiteral("message"),
                          QJsonObject{{QStringLiteral("role"), QStringLiteral("user")},
                                      {QStringLiteral("content"), delta},
                                      {QStringLiteral("timestamp"), 100000 + ++m_pushed}}}}}}));
    }

    void receivePi(const QJsonObject& event)
    {
        workspace->openChat().receive(
            Record(QJsonObject{{QStringLiteral("type"), QStringLiteral("pi")},
                               {QStringLiteral("chatId"), QStringLiteral("c1")},
                               {QStringLiteral("event"), event}}));
    }

    // An assistant answer starts streaming at the transcript's end.
    void startAnswer()
    {
        // The timestamp 900000 is repeated in endAnswer(), so that both frames speak of the same
        // message.
        receivePi({{QStringLiteral("type"), QStringLiteral("message_start")},
                   {QStringLiteral("message"),
                    QJsonObject{{QStringLiteral("role"), QStringLiteral("assistant")},
                                {QStringLiteral("timestamp"), 900000}}}});
        settle();
    }

    // The frame carries no timestamp or id, so call it between startAnswer() and endAnswer().
    void streamWords(const QString& words)
    {
        receivePi({{QStringLiteral("type"), QStringLiteral("message_update")},
                   {QStringLiteral("assistantMessageEvent"),
                    QJsonObject{{QStringLiteral("type"), QStringLiteral("text_delta")},
                                {QStringLiteral("contentIndex"), 0},
                                {QStringLiteral("delta"), words}}}});
    }

    // The streaming answer is whole.
    void endAnswer(const QString& text)
    {
        // Carries the full text rather than a last delta, so `text` may differ from what was
        // streamed.
        receivePi(
            {{QStringLiteral("type"), QStringLiteral("message_end")},
             {QStringLiteral("message"),
              QJsonObject{{QStringLiteral("role"), QStringLiteral("assistant")},
                          {QStringLiteral("timestamp"), 900000},
                          {QStringLiteral("content"),
                           QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("text")},
                                                  {QStringLiteral("text"), text}}}}}}});
        settle();
    }

    // The transcript row the widget is in, by key; empty for a widget outside the rows.
    static QString rowOf(const QWidget* widget)
    {
        // The walk starts at the widget itself, so a row yields its own key, and a null widget
        // yields an empty one.
        for (const QWidget* up = widget; up; up = up->parentWidget())
            if (up->property("rowKey").isValid())
                return up->property("rowKey").toString();
        return {};
    }

    // Whether the widget shows in the transcript's view.
    bool inSight(const QWidget& shown) const
    {
        // The widget must be a descendant of the viewport, as mapTo() requires. Partial overlap is
        // enough: in a viewport 600 high, a widget 40 high at y 580 counts and one at y 600 does
        // not.
        const QRect at(shown.mapTo(list().viewport(), QPoint()), shown.size());
        return list().viewport()->rect().intersects(at);
    }

    // The id has to stay c1, the chat that the constructor selects and the frames name.
    static QJsonObject chat()
    {
        return {{QStringLiteral("id"), QStringLiteral("c1")},
                {QStringLiteral("title"), QStringLiteral("Deploying the site")},
                {QStringLiteral("model"), QStringLiteral("gpt-5")}};
    }

    // No area registered: the chat's sheets show the placeholder.
    ScreenRegistry screens;
    // Null until show(); declared after the registry it is given, so it is destroyed first.
    std::unique_ptr<ConversationViewWidget> widget;
    int m_pushed = 0;
};
