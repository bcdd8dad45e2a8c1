/*
 * Runs the computer settings inside a real client window against a fake server, opening them from
 * the tools sheet as a person would. The fixture registers the screens and the server's replies
 * before it shows the window, and each test then finds widgets by object name and clicks them.
 * Pages fill in after asynchronous reads, so a test waits for a widget before using it. To play a
 * change made elsewhere, a test registers a new reply first and then triggers the read that
 * fetches it. Writes are checked by the JSON that reached the server.
 */
#include "app/computers/ComputerSettingsWidget.h"
#include "app/computers/ComputerScreens.h"
#include "app/kit/NavigationStack.h"
#include "app/kit/Problem.h"
#include "app/kit/ScreenRegistry.h"
#include "app/kit/SheetHost.h"
#include "app/window/ClientViewWidget.h"
#include "app/window/ToolsViewWidget.h"
#include "app/window/WindowScreens.h"
#include "tests/app/PressInWindow.h"
#include "tests/app/computers/ComputersFixture.h"
#include "tests/support/FakeNetworkPath.h"
#include "tests/support/Screenshot.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace ComputerSettingsWidgetTestLocal {

const QString deviceId = u"0b7e8a0c-3d0e-4c39-9d5a-2f1a8e6c7b10"_s;
const QString folderId = u"5a1f2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d"_s;
const QString projectId = u"9c8b7a6d-5e4f-4d3c-8b2a-1f0e9d8c7b6a"_s;

class ComputerSettingsWidgetTest : public ComputersFixture
{
protected:
    // The screens are registered before the window is built with them, and the replies are in
    // place before it is shown, so any read the window starts finds its answer.
    ComputerSettingsWidgetTest()
    {
        registerWindowScreens(screens);
        registerComputerScreens(screens);
        PartWrites::setVodaEnabled(*workspace, true);
        // The same record goes into the workspace and into the server's reply, so a read of the
        // folders changes nothing until a test registers another reply.
        const QJsonObject folder{{u"id"_s, folderId},     {u"deviceId"_s, deviceId},
                                 {u"name"_s, u"app"_s},   {u"displayPath"_s, u"~/src/app"_s},
                                 {u"appControl"_s, true}, {u"tavroDelegation"_s, false}};
        PartWrites::setFolders(*workspace, {Record(folder)});
        vudi.on("GET", u"/api/voda/devices"_s,
                FakeReply::json(200, QJsonObject{{u"devices"_s,
                                                  QJsonArray{QJsonObject{{u"id"_s, deviceId},
                                                                         {u"name"_s, u"Studio"_s},
                                                                         {u"online"_s, true}}}}}));
        vudi.on("GET", u"/api/voda/workspaces"_s,
                FakeReply::json(200, QJsonObject{{u"workspaces"_s, QJsonArray{folder}}}));
        vudi.on(
            "GET", u"/api/voda/workspaces/"_s + folderId + u"/projects"_s,
            FakeReply::json(
                200, QJsonObject{{u"projects"_s, QJsonArray{QJsonObject{{u"projectId"_s, projectId},
                                                                        {u"name"_s, u"Site"_s},
                                                                        {u"policy"_s, u"ask"_s},
                                                                        {u"revision"_s, 3}}}}}));
        window = std::make_unique<ClientViewWidget>(*workspace, ClientViewWidget::Root{},
                                                    std::make_unique<FakeNetworkPath>(), screens);
        window->resize(1000, 720);
        window->show();
    }

    // Destroys the window while the registry and the base fixture's workspace, which it was built
    // with, still exist.
    ~ComputerSettingsWidgetTest() override { window.reset(); }

    // Looked up afresh on each call, because the sheet host comes and goes with the sheet; null
    // while the settings are not open.
    ComputerSettingsWidget* settings() const
    {
        SheetHost* host = window->sheetHost();
        return host ? host->findChild<ComputerSettingsWidget*>() : nullptr;
    }

    // Finds a child of the settings by object name, a button unless another type is given. It
    // returns null when the settings are closed or have no such widget, so it can be polled in
    // waitUntil().
    template <class Widget = QPushButton> Widget* find(const QString& name) const
    {
        return settings() ? settings()->findChild<Widget*>(name) : nullptr;
    }

    // Opens the tools sheet and clicks the row with the given object name. It returns void because
    // the ASSERT macros need that; a failure here ends only this helper, not the test that called
    // it.
    void openFromTools(const QString& row)
    {
        window->view().setSheet(Sheet(u"tools"_s));
        ASSERT_TRUE(window->sheetHost());
        auto* button = window->sheetHost()->findChild<QPushButton*>(row);
        ASSERT_TRUE(button);
        button->click();
        ASSERT_TRUE(settings());
    }

    // Declared before the window, so it is destroyed after it.
    ScreenRegistry screens;
    std::unique_ptr<ClientViewWidget> window;
};

TEST_F(ComputerSettingsWidgetTest, APersonRenamesAComputerFromTheToolsSheet)
{
    openFromTools(u"tools-computer-settings"_s);
    // The row appears only after the list of devices has been read.
    ASSERT_TRUE(waitUntil([&] { return find(u"device-"_s + deviceId) != nullptr; }));
    saveScreenshot(*settings(), u"computer-settings"_s);
    find(u"device-"_s + deviceId)->click();
    auto* name = find<QLineEdit>(u"device-name"_s);
    ASSERT_TRUE(name);
    // Renaming is off while the field still holds the computer's current name.
    EXPECT_FALSE(find(u"device-rename"_s)->isEnabled());
    // setText() only empties the field and emits no textEdited. insert() then enters the name at
    // the cursor, with a space on each side that must not reach the server.
    name->setText(QString());
    name->insert(u" Desk "_s);
    EXPECT_TRUE(find(u"device-rename"_s)->isEnabled());
    saveScreenshot(*settings(), u"device-detail"_s);

    const QString path = u"/api/voda/devices/"_s + deviceId;
    vudi.on("PATCH", path,
            FakeReply::json(200, QJsonObject{{u"device"_s, QJsonObject{{u"id"_s, deviceId},
                                                                       {u"name"_s, u"Desk"_s}}}}));
    find(u"device-rename"_s)->click();
    // The title changes only after the server has answered, so this also waits for the PATCH to
    // finish.
    ASSERT_TRUE(
        waitUntil([&] { return find<QLabel>(u"navigation-title"_s)->text() == u"Desk"_s; }));
    // " Desk " is sent as "Desk", and the field then shows the trimmed name too.
    EXPECT_EQ(vudi.requestsTo(path).first().json(), (QJsonObject{{u"name"_s, u"Desk"_s}}));
    EXPECT_EQ(name->text(), u"Desk"_s);
}

TEST_F(ComputerSettingsWidgetTest, APersonBlocksAProjectInAFolder)
{
    openFromTools(u"tools-voda-permissions"_s);
    // The picker needs both the folders and the folder's projects, so its arrival means that both
    // reads are done.
    ASSERT_TRUE(waitUntil([&] { return find<QComboBox>(u"policy-0"_s) != nullptr; }));
    // A grant has a button to turn it off only while it is on: the folder has appControl true and
    // tavroDelegation false.
    EXPECT_FALSE(find(u"turn-off-Tavro"_s));
    EXPECT_TRUE(find(u"turn-off-App control"_s));
    saveScreenshot(*settings(), u"project-permissions"_s);

    const QString path = u"/api/voda/workspaces/"_s + folderId + u"/projects/"_s + projectId;
    vudi.on("PUT", path, FakeReply::json(200, QJsonObject{{u"projects"_s, QJsonArray()}}));
    QComboBox* picker = find<QComboBox>(u"policy-0"_s);
    EXPECT_EQ(picker->currentText(), u"Ask for each task"_s);
    // Emits the signal a person's choice would emit, with the index that findData() gives for
    // "deny". The picker's current index is not changed by this.
    picker->activated(picker->findData(u"deny"_s));
    ASSERT_TRUE(vudi.waitForRequests(1));
    ASSERT_TRUE(waitUntil([&] { return !vudi.requestsTo(path).isEmpty(); }));
    // The revision read with the project, 3, goes back with the choice, so the server can tell
    // whether the choice was made on old data.
    EXPECT_EQ(vudi.requestsTo(path).first().json(),
              (QJsonObject{{u"policy"_s, u"deny"_s}, {u"expectedRevision"_s, 3}}));
}

TEST_F(ComputerSettingsWidgetTest, F5ReadsTheFoldersAgain)
{
    openFromTools(u"tools-voda-permissions"_s);
    ASSERT_TRUE(waitUntil([&] { return find(u"turn-off-App control"_s) != nullptr; }));

    // App control was turned off at the computer meanwhile.
    const QJsonObject folder{{u"id"_s, folderId},      {u"deviceId"_s, deviceId},
                             {u"name"_s, u"app"_s},    {u"displayPath"_s, u"~/src/app"_s},
                             {u"appControl"_s, false}, {u"tavroDelegation"_s, false}};
    vudi.on("GET", u"/api/voda/workspaces"_s,
            FakeReply::json(200, QJsonObject{{u"workspaces"_s, QJsonArray{folder}}}));
    // The new reply is registered before the key press, so the read that F5 starts gets the
    // changed folder.
    pressInWindow(*settings(), Qt::Key_F5);
    ASSERT_TRUE(waitUntil([&] { return find(u"turn-off-App control"_s) == nullptr; }));
    QStringList shown;
    for (QLabel* label : settings()->findChildren<QLabel*>())
        shown.append(label->text());
    // Both grants are off now, App control and Tavro, and each shows this text once.
    EXPECT_EQ(shown.count(u"Off \u00B7 turned on at the computer"_s), 2);
}

TEST_F(ComputerSettingsWidgetTest, BackFromAComputerTheListIsReadAgain)
{
    openFromTools(u"tools-computer-settings"_s);
    ASSERT_TRUE(waitUntil([&] { return find(u"device-"_s + deviceId) != nullptr; }));
    find(u"device-"_s + deviceId)->click();
    ASSERT_TRUE(find<QLineEdit>(u"device-name"_s));

    // Renamed meanwhile (here or elsewhere): the list shows the server's name on the way back.
    vudi.on("GET", u"/api/voda/devices"_s,
            FakeReply::json(
                200, QJsonObject{{u"devices"_s, QJsonArray{QJsonObject{{u"id"_s, deviceId},
                                                                       {u"name"_s, u"Desk"_s},
                                                                       {u"online"_s, true}}}}}));
    // Counted just before going back, so that the check at the end proves exactly one further
    // read.
    const qsizetype reads = vudi.requestsTo(u"/api/voda/devices"_s).size();
    find(u"navigation-back"_s)->click();
    // The row is looked up again on each try, since the old one may be gone once the list is read.
    // The name sits in a label inside the row, not in the button's own text.
    ASSERT_TRUE(waitUntil([&] {
        QPushButton* row = find(u"device-"_s + deviceId);
        if (!row)
            return false;
        for (const QLabel* label : row->findChildren<QLabel*>())
            if (label->text() == u"Desk"_s)
                return true;
        return false;
    }));
    EXPECT_EQ(vudi.requestsTo(u"/api/voda/devices"_s).size(), reads + 1);
}

TEST_F(ComputerSettingsWidgetTest, AnotherFoldersChangeKeepsThisFoldersRefusal)
{
    const QString otherFolder = u"3e2d1c0b-9a8f-4e7d-8c6b-5a4f3e2d1c0b"_s;
    // Builds the list of two folders in which only the second one's Tavro grant varies. The first
    // folder is the same in both lists, so a new read gives no reason to rebuild its section.
    const auto folders = [&](bool tavro) {
        return QJsonArray{QJsonObject{{u"id"_s, folderId},
                                      {u"deviceId"_s, deviceId},
                                      {u"name"_s, u"app"_s},
                                      {u"appControl"_s, true},
                                      {u"tavroDelegation"_s, false}},
                          QJsonObject{{u"id"_s, otherFolder},
                                      {u"deviceId"_s, deviceId},
                                      {u"name"_s, u"notes"_s},
                                      {u"appControl"_s, true},
                                      {u"tavroDelegation"_s, tavro}}};
    };
    vudi.on("GET", u"/api/voda/workspaces"_s,
            FakeReply::json(200, QJsonObject{{u"workspaces"_s, folders(true)}}));
    // The other folder has no projects, so "policy-0" can only be the picker of the first folder.
    vudi.on("GET", u"/api/voda/workspaces/"_s + otherFolder + u"/projects"_s,
            FakeReply::json(200, QJsonObject{{u"projects"_s, QJsonArray()}}));
    openFromTools(u"tools-voda-permissions"_s);
    ASSERT_TRUE(waitUntil([&] { return find<QComboBox>(u"policy-0"_s) != nullptr; }));
    // A QPointer turns null when its widget is destroyed, so the checks at the end can tell a kept
    // section from one that was rebuilt.
    const QPointer<QWidget> section = find<QWidget>(u"folder-permissions-"_s + folderId);
    const QPointer<QWidget> other = find<QWidget>(u"folder-permissions-"_s + otherFolder);
    ASSERT_TRUE(section && other);

    // The server refuses the change with a conflict, which puts a message into the first folder's
    // section. That message must outlast the change to the other folder.
    vudi.on("PUT", u"/api/voda/workspaces/"_s + folderId + u"/projects/"_s + projectId,
            FakeReply::error(409, u"Someone changed this choice."_s, u"conflict"_s));
    QComboBox* picker = section->findChild<QComboBox*>(u"policy-0"_s);
    picker->activated(picker->findData(u"deny"_s));
    const QPointer<Problem> refusal = section->findChild<Problem*>();
    ASSERT_TRUE(waitUntil([&] { return refusal->text() == u"Someone changed this choice."_s; }));

    vudi.on("PATCH", u"/api/voda/workspaces/"_s + otherFolder, FakeReply::json(200, QJsonObject{}));
    // Registered before the grant is turned off, so the read that follows the PATCH already
    // reports it as off.
    vudi.on("GET", u"/api/voda/workspaces"_s,
            FakeReply::json(200, QJsonObject{{u"workspaces"_s, folders(false)}}));
    other->findChild<QPushButton*>(u"turn-off-Tavro"_s)->click();
    QMessageBox* question = nullptr;
    // Turning a grant off asks first. The box has to be visible, not merely created, before its
    // button is clicked.
    ASSERT_TRUE(waitUntil([&] {
        question = other->findChild<QMessageBox*>(u"turn-off-confirm"_s);
        return question && question->isVisible();
    }));
    const qsizetype reads = vudi.requestsTo(u"/api/voda/workspaces"_s).size();
    question->findChild<QPushButton*>(u"turn-off-confirmed"_s)->click();
    // The page reads its folders again; the other folder's grant now shows off.
    ASSERT_TRUE(waitUntil([&] {
        // Found by name again instead of through `other`, whose section may have been replaced by
        // the new read.
        QWidget* shown = find<QWidget>(u"folder-permissions-"_s + otherFolder);
        return vudi.requestsTo(u"/api/voda/workspaces"_s).size() > reads && shown &&
               !shown->findChild<QPushButton*>(u"turn-off-Tavro"_s);
    }));
    // The same widget must still be there; a rebuilt section would differ from the pointer taken
    // earlier and would have lost the refusal.
    EXPECT_EQ(find<QWidget>(u"folder-permissions-"_s + folderId), section.data());
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->text(), u"Someone changed this choice."_s);
    EXPECT_FALSE(refusal->isHidden());
}

} // namespace ComputerSettingsWidgetTestLocal
