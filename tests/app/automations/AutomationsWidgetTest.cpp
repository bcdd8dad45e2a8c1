/*
 * Runs the automations screens inside a real client window, from the tools sheet through the list
 * to the detail page and the editor. Controls are found by object name and clicked, and the fake
 * server's recorded requests show what the clicks sent. Screens fill in after replies arrive, so
 * the tests wait for a control to appear before using it and look it up again after a reload.
 * Chats and special replies are set before openFromTools(), because opening the sheet starts the
 * first reads.
 */
#include "app/automations/AutomationScreens.h"
#include "app/automations/AutomationsSheetWidget.h"
#include "app/kit/ScreenRegistry.h"
#include "app/kit/SelectableText.h"
#include "app/kit/SheetHost.h"
#include "app/window/ClientViewWidget.h"
#include "app/window/WindowScreens.h"
#include "tests/app/PartWrites.h"
#include "tests/app/PressInWindow.h"
#include "tests/app/automations/AutomationsFixture.h"
#include "tests/support/AsRead.h"
#include "tests/support/FakeNetworkPath.h"
#include "tests/support/Screenshot.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimeEdit>

namespace AutomationsWidgetTestLocal {

const QString cronId = u"3f2a1b4c-5d6e-4f70-8a9b-0c1d2e3f4a5b"_s;
const QString hookId = u"0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d"_s;
// Also used as the id of a run in the webhook tests, where it ends up in the name of the cancel
// button.
const QString onceId = u"7c6b5a49-3827-4165-9e8d-7c6b5a493827"_s;

// Sends real key presses, one per character, because QLineEdit emits textEdited for typing but not
// for setText(). The ASSERT leaves only this helper: the calling test carries on after a null
// field.
void typeInto(QWidget* field, const QString& text)
{
    ASSERT_TRUE(field);
    field->setFocus();
    for (const QChar character : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(character));
        QApplication::sendEvent(field, &press);
    }
}

// One automation of each kind used here: cron, webhook and once. The order matters, since tests
// that need a manageable webhook replace index 1. The webhook starts out unmanageable and points
// at a chat that is not in the workspace, while cronOn sets the switch of the first row alone.
QJsonArray jobs(bool cronOn)
{
    return QJsonArray{
        QJsonObject{{u"id"_s, cronId},
                    {u"name"_s, u"Weekday standup"_s},
                    {u"kind"_s, u"cron"_s},
                    {u"cron"_s, u"0 9 * * 1-5"_s},
                    {u"timeZone"_s, u"Europe/Bucharest"_s},
                    {u"chatId"_s, u"c1"_s},
                    {u"enabled"_s, cronOn},
                    {u"canManage"_s, true},
                    {u"nextRunAt"_s, u"2026-12-18T07:00:00Z"_s}},
        QJsonObject{{u"id"_s, hookId},
                    {u"name"_s, u"Deploy notes"_s},
                    {u"kind"_s, u"webhook"_s},
                    {u"chatId"_s, u"gone"_s},
                    {u"enabled"_s, true},
                    {u"canManage"_s, false}},
        QJsonObject{{u"id"_s, onceId},
                    {u"name"_s, u"Quarter review"_s},
                    {u"kind"_s, u"once"_s},
                    {u"runAt"_s, u"2027-01-04T08:00:00Z"_s},
                    {u"timeZone"_s, u"America/New_York"_s},
                    {u"chatId"_s, u"c1"_s},
                    {u"enabled"_s, false},
                    {u"canManage"_s, true}},
    };
}

class AutomationsWidgetTest : public AutomationsFixture
{
protected:
    // The screens are registered and the list has its answer before the window is built and shown,
    // so nothing the window opens can find them absent.
    AutomationsWidgetTest()
    {
        registerWindowScreens(screens);
        registerAutomationScreens(screens);
        vudi.on("GET", u"/api/automations"_s,
                FakeReply::json(200, QJsonObject{{u"automations"_s, jobs(false)}}));
        window = std::make_unique<ClientViewWidget>(*workspace, ClientViewWidget::Root{},
                                                    std::make_unique<FakeNetworkPath>(), screens);
        window->resize(1000, 720);
        window->show();
    }

    // The window goes first, while the registry and the base fixture's workspace and server still
    // exist.
    ~AutomationsWidgetTest() override { window.reset(); }

    // Looked up on each call and null while no automations sheet is open, so a test never holds on
    // to a sheet that has been replaced.
    AutomationsSheetWidget* sheet() const
    {
        SheetHost* host = window->sheetHost();
        return host ? host->findChild<AutomationsSheetWidget*>() : nullptr;
    }

    // Null means that there is no sheet, or that it has no child of that name and type. Asking for
    // a type is therefore a check too: a page may use one name for a label and another page the
    // same name for a combo box, as with automation-chat.
    template <class Widget = QPushButton> Widget* find(const QString& name) const
    {
        return sheet() ? sheet()->findChild<Widget*>(name) : nullptr;
    }

    // Goes the way a person does, through the button on the tools sheet. The automations sheet has
    // to be there as soon as click() returns; its rows come later, with the list reply. A failed
    // ASSERT ends this helper, not the test.
    void openFromTools()
    {
        window->view().setSheet(Sheet(u"tools"_s));
        ASSERT_TRUE(window->sheetHost());
        auto* button = window->sheetHost()->findChild<QPushButton*>(u"tools-schedules"_s);
        ASSERT_TRUE(button);
        button->click();
        ASSERT_TRUE(sheet());
    }

    ScreenRegistry screens;
    std::unique_ptr<ClientViewWidget> window;
};

TEST_F(AutomationsWidgetTest, APersonTurnsAnAutomationOnFromTheToolsSheet)
{
    PartWrites::setChats(*workspace, {chatRecord(u"c1"_s, std::nullopt, u"Team plans"_s)});
    openFromTools();
    ASSERT_TRUE(waitUntil([&] { return find(u"automation-"_s + cronId) != nullptr; }));
    saveScreenshot(*sheet(), u"automations"_s);
    EXPECT_TRUE(find(u"automations-new"_s)->isEnabled());
    // The webhook has canManage false, so it gets a state label in place of a switch.
    EXPECT_FALSE(find<QCheckBox>(u"automation-switch-"_s + hookId));
    EXPECT_EQ(find<QLabel>(u"automation-state-"_s + hookId)->text(), u"Listening"_s);
    QStringList lines;
    for (QLabel* label : find(u"automation-"_s + hookId)->findChildren<QLabel*>())
        lines.append(asRead(label->text()));
    // The webhook's chat id "gone" matches no chat, so the line falls back to "Chat" instead of a
    // title.
    EXPECT_TRUE(lines.contains(u"Chat · Webhook"_s)) << lines.join(u'|').toStdString();

    QCheckBox* on = find<QCheckBox>(u"automation-switch-"_s + cronId);
    ASSERT_TRUE(on);
    EXPECT_EQ(on->accessibleName(), u"Weekday standup on"_s);
    const QString path = u"/api/automations/"_s + cronId;
    // Holding the reply keeps the change undecided for as long as the test needs to look at the
    // switch.
    vudi.on("PATCH", path, FakeReply::json(200, QJsonObject{}).held());
    on->click();
    // The sheet also reads the account as it opens: the switch's own request is waited for.
    ASSERT_TRUE(waitUntil([&] { return !vudi.requestsTo(path).isEmpty(); }));
    // The request is out but unanswered. A click flips a QCheckBox by itself, so the sheet has to
    // put it back to the server's state until the answer comes.
    settle();
    EXPECT_FALSE(find<QCheckBox>(u"automation-switch-"_s + cronId)->isChecked());

    // Has to be set before the PATCH is released: the reload follows that answer and would
    // otherwise read the old list, with the switch still off.
    vudi.on("GET", u"/api/automations"_s,
            FakeReply::json(200, QJsonObject{{u"automations"_s, jobs(true)}}));
    vudi.release(path);
    ASSERT_TRUE(waitUntil([&] {
        // Found anew on each round, because the reload may replace the row, and null is allowed
        // for while it does.
        QCheckBox* shown = find<QCheckBox>(u"automation-switch-"_s + cronId);
        return shown && shown->isChecked();
    }));
    EXPECT_EQ(vudi.requestsTo(path).first().json(), (QJsonObject{{u"enabled"_s, true}}));
}

TEST_F(AutomationsWidgetTest, WithoutDestinationChatsNewAutomationIsOff)
{
    // The second argument is what differs from the other tests: a chat made with 3 there is no
    // destination, one made with nullopt is.
    PartWrites::setChats(*workspace, {chatRecord(u"c9"_s, 3, u"On the studio Mac"_s)});
    openFromTools();
    ASSERT_TRUE(waitUntil([&] { return find(u"automation-"_s + cronId) != nullptr; }));
    EXPECT_FALSE(find(u"automations-new"_s)->isEnabled());
    EXPECT_TRUE(find<QLabel>(u"automations-no-chats"_s)->isVisible());
    // Existing automations keep their switch; it is creating a new one that needs a chat.
    EXPECT_TRUE(find<QCheckBox>(u"automation-switch-"_s + cronId));
}

TEST_F(AutomationsWidgetTest, APersonReplacesAWebhookTokenAndSeesItOnce)
{
    QJsonArray listed = jobs(true);
    // toObject() gives a copy, so the changed webhook has to be put back into the array with
    // replace().
    QJsonObject webhook = listed.at(1).toObject();
    webhook.insert(u"canManage"_s, true);
    webhook.insert(u"chatId"_s, u"c1"_s);
    listed.replace(1, webhook);
    vudi.on("GET", u"/api/automations"_s,
            FakeReply::json(200, QJsonObject{{u"automations"_s, listed}}));
    const QString path = u"/api/automations/"_s + hookId;
    // A queued run is one that can still be cancelled, so its cancel button tells the test that
    // the runs have arrived on the page.
    vudi.on("GET", path + u"/runs"_s,
            FakeReply::json(
                200, QJsonObject{{u"runs"_s, QJsonArray{QJsonObject{
                                                 {u"id"_s, onceId},
                                                 {u"status"_s, u"queued"_s},
                                                 {u"createdAt"_s, u"2026-12-17T08:00:00Z"_s}}}}}));
    vudi.on("POST", path + u"/token"_s,
            FakeReply::json(200, QJsonObject{{u"token"_s, u"whk_once_only"_s}}));
    PartWrites::setChats(*workspace, {chatRecord(u"c1"_s, std::nullopt, u"Team plans"_s)});
    openFromTools();
    ASSERT_TRUE(waitUntil([&] { return find(u"automation-"_s + hookId) != nullptr; }));
    // The row is itself a button, and a click on it opens the automation's own page.
    find(u"automation-"_s + hookId)->click();
    ASSERT_TRUE(waitUntil([&] { return find(u"automation-cancel-"_s + onceId) != nullptr; }));
    // The address is put together from the server's origin and the automation's id; no reply in
    // this test contains it.
    EXPECT_EQ(find<SelectableText>(u"automation-url"_s)->text(),
              vudi.originText() + u"/api/webhooks/"_s + hookId);
    EXPECT_EQ(find<QLabel>(u"automation-chat"_s)->text(), u"Team plans"_s);
    // A webhook has no time to run at, so the page leaves the schedule line out.
    EXPECT_FALSE(find<QLabel>(u"automation-schedule"_s));
    saveScreenshot(*sheet(), u"automation-detail"_s);

    find(u"automation-new-token"_s)->click();
    // Looked up straight after click(), which works because the question opens without blocking. A
    // box run with exec() would not return until it was answered.
    auto* confirm = sheet()->findChild<QMessageBox*>(u"automation-token-confirm"_s);
    ASSERT_TRUE(confirm);
    EXPECT_EQ(asRead(confirm->text()), u"Replace the token of \u201cDeploy notes\u201d?"_s);
    confirm->findChild<QPushButton*>(u"automation-token-confirmed"_s)->click();
    // The token comes from the POST reply and from nowhere else, so it can appear only after the
    // confirmed replacement has been answered.
    ASSERT_TRUE(waitUntil([&] { return find<SelectableText>(u"automation-token"_s) != nullptr; }));
    EXPECT_EQ(find<SelectableText>(u"automation-token"_s)->text(), u"whk_once_only"_s);
    saveScreenshot(*sheet(), u"automation-token"_s);
    find(u"automation-token-done"_s)->click();
    // Done takes the label away, and the list and runs replies have no token to bring it back
    // from.
    ASSERT_TRUE(waitUntil([&] { return find<SelectableText>(u"automation-token"_s) == nullptr; }));
}

TEST_F(AutomationsWidgetTest, F5ReadsTheAutomationPageAgain)
{
    QJsonArray listed = jobs(true);
    QJsonObject webhook = listed.at(1).toObject();
    webhook.insert(u"canManage"_s, true);
    listed.replace(1, webhook);
    vudi.on("GET", u"/api/automations"_s,
            FakeReply::json(200, QJsonObject{{u"automations"_s, listed}}));
    const QString runs = u"/api/automations/"_s + hookId + u"/runs"_s;
    // The page starts with no runs, so a cancel button later on can come only from a second read.
    vudi.on("GET", runs, FakeReply::json(200, QJsonObject{{u"runs"_s, QJsonArray()}}));
    openFromTools();
    ASSERT_TRUE(waitUntil([&] { return find(u"automation-"_s + hookId) != nullptr; }));
    find(u"automation-"_s + hookId)->click();
    // The first read must have been received before its reply is changed. Otherwise that read
    // could bring the queued run itself, and the test would pass without F5 doing anything.
    ASSERT_TRUE(waitUntil([&] { return vudi.requestsTo(runs).size() == 1; }));
    settle();

    // A run started on the server since the page opened.
    vudi.on("GET", runs,
            FakeReply::json(
                200, QJsonObject{{u"runs"_s, QJsonArray{QJsonObject{
                                                 {u"id"_s, onceId},
                                                 {u"status"_s, u"queued"_s},
                                                 {u"createdAt"_s, u"2026-12-17T08:00:00Z"_s}}}}}));
    // Changing the server's reply alone does not update the page.
    EXPECT_FALSE(find(u"automation-cancel-"_s + onceId));
    pressInWindow(*sheet(), Qt::Key_F5);
    ASSERT_TRUE(waitUntil([&] { return find(u"automation-cancel-"_s + onceId) != nullptr; }));
}

TEST_F(AutomationsWidgetTest, APersonCreatesAWeeklyAutomationFromTheList)
{
    const QString chat = u"4a3b2c1d-0e9f-4a8b-8c7d-6e5f4a3b2c1d"_s;
    PartWrites::setChats(*workspace, {chatRecord(chat, std::nullopt, u"Team plans"_s)});
    // The POST has its own reply next to the list's GET on the same path, but requestsTo() returns
    // both methods together, which matters for the counting below.
    vudi.on("POST", u"/api/automations"_s, FakeReply::json(200, QJsonObject{{u"id"_s, cronId}}));
    openFromTools();
    ASSERT_TRUE(waitUntil([&] { return find(u"automation-"_s + cronId) != nullptr; }));
    find(u"automations-new"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return find<QLineEdit>(u"automation-name"_s) != nullptr; }));
    // The only chat is chosen from the start, and the repeat starts at weekdays, so the test
    // changes just the name, prompt, repeat and day.
    EXPECT_EQ(find<QComboBox>(u"automation-chat"_s)->currentText(), u"Team plans"_s);
    EXPECT_EQ(find<QComboBox>(u"automation-repeat"_s)->currentText(), u"Weekdays"_s);
    typeInto(find<QLineEdit>(u"automation-name"_s), u"Friday wrap-up"_s);
    find<QPlainTextEdit>(u"automation-prompt"_s)->setPlainText(u"Summarise the week"_s);
    QComboBox* repeat = find<QComboBox>(u"automation-repeat"_s);
    repeat->setCurrentIndex(repeat->findData(u"weekly"_s));
    // setCurrentIndex() does not emit activated, which QComboBox keeps for a choice made by the
    // user. The signal is emitted by hand so that the editor reacts as it would to a person.
    Q_EMIT repeat->activated(repeat->currentIndex());
    QComboBox* day = find<QComboBox>(u"automation-day"_s);
    ASSERT_TRUE(day->isVisible());
    // Index 5 becomes the 5 in the cron's day-of-week field, which is Friday.
    day->setCurrentIndex(5);
    Q_EMIT day->activated(5);
    saveScreenshot(*sheet(), u"automation-editor"_s);

    // The save's own POST counts as one request to this path, so more than loads + 1 means that
    // the list was read again as well. With one load before, the wait ends at the third request.
    const qsizetype loads = vudi.requestsTo(u"/api/automations"_s).size();
    find(u"automation-save"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return find<QLineEdit>(u"automation-name"_s) == nullptr; }));
    ASSERT_TRUE(
        waitUntil([&] { return vudi.requestsTo(u"/api/automations"_s).size() > loads + 1; }));
    QJsonObject sent;
    // Picks the POST out from among the list reads; if there were several, the last would win.
    for (const FakeRequest& request : vudi.requestsTo(u"/api/automations"_s))
        if (request.method == "POST")
            sent = request.json();
    EXPECT_EQ(sent.value(u"name"_s), u"Friday wrap-up"_s);
    // Nine o'clock is the editor's starting time, left untouched here; the 5 is the day picked
    // above.
    EXPECT_EQ(sent.value(u"cron"_s), u"0 9 * * 5"_s);
    EXPECT_EQ(sent.value(u"chatId"_s), chat);
    // The zone was never typed: it is what the editor fills in for a new automation in this
    // fixture.
    EXPECT_EQ(sent.value(u"timeZone"_s), u"Asia/Tokyo"_s);
}

TEST_F(AutomationsWidgetTest, AOnceTimeIsPickedOnTheWallClockOfItsZone)
{
    const QString chat = u"4a3b2c1d-0e9f-4a8b-8c7d-6e5f4a3b2c1d"_s;
    PartWrites::setChats(*workspace, {chatRecord(chat, std::nullopt, u"Team plans"_s)});
    openFromTools();
    // The button stays disabled until there is a chat to send to, so the wait is for it to be
    // enabled, not just present.
    ASSERT_TRUE(waitUntil([&] { return find(u"automations-new"_s)->isEnabled(); }));
    find(u"automations-new"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return find<QComboBox>(u"automation-trigger"_s) != nullptr; }));
    QComboBox* trigger = find<QComboBox>(u"automation-trigger"_s);
    trigger->setCurrentIndex(trigger->findData(u"once"_s));
    // Emitted by hand, since setting the index from code does not count as a choice by the user.
    Q_EMIT trigger->activated(trigger->currentIndex());
    auto* runAt = find<QDateTimeEdit>(u"automation-run-at"_s);
    // The picker shows for the once trigger. Its start value is 08:00 UTC plus one hour, so 09:00
    // UTC, and Tokyo is nine hours ahead, which gives 18:00.
    ASSERT_TRUE(runAt->isVisible());
    // An hour after the test clock's 2027-01-15 08:00 UTC, on Tokyo's wall clock.
    EXPECT_EQ(runAt->dateTime().toString(u"yyyy-MM-dd HH:mm"_s), u"2027-01-15 18:00"_s);
    saveScreenshot(*sheet(), u"automation-editor-once"_s);

    // The added letter leaves a zone name that is not known. Without a zone there is no wall clock
    // to pick a time on, so the picker gives way to the message.
    typeInto(find<QLineEdit>(u"automation-once-zone"_s), u"x"_s);
    EXPECT_FALSE(runAt->isVisible());
    EXPECT_TRUE(find<QLabel>(u"automation-zone-unknown"_s)->isVisible());
}

TEST_F(AutomationsWidgetTest, EditingFromAnAutomationsPageKeepsItsChatAndTrigger)
{
    PartWrites::setChats(*workspace, {chatRecord(u"c1"_s, std::nullopt, u"Team plans"_s)});
    vudi.on("GET", u"/api/automations/"_s + cronId + u"/runs"_s,
            FakeReply::json(200, QJsonObject{{u"runs"_s, QJsonArray{}}}));
    openFromTools();
    ASSERT_TRUE(waitUntil([&] { return find(u"automation-"_s + cronId) != nullptr; }));
    find(u"automation-"_s + cronId)->click();
    ASSERT_TRUE(waitUntil([&] { return find(u"automation-edit"_s) != nullptr; }));
    find(u"automation-edit"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return find<QLineEdit>(u"automation-name"_s) != nullptr; }));
    EXPECT_EQ(find<QLineEdit>(u"automation-name"_s)->text(), u"Weekday standup"_s);
    // The chat and the trigger kind are fixed once an automation exists, so the editor offers no
    // control for either.
    EXPECT_FALSE(find<QComboBox>(u"automation-chat"_s));
    EXPECT_FALSE(find<QComboBox>(u"automation-trigger"_s));
    // The automation's own zone, not the Asia/Tokyo that a new one starts with.
    EXPECT_EQ(find<QLineEdit>(u"automation-zone"_s)->text(), u"Europe/Bucharest"_s);
    // Read back from the cron text: "0 9 * * 1-5" has minute 0 and hour 9.
    EXPECT_EQ(find<QTimeEdit>(u"automation-time"_s)->time(), QTime(9, 0));
}

} // namespace AutomationsWidgetTestLocal
