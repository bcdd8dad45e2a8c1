/*
 * Checks the list of skills: which ones a scope shows, how they are captioned, and what stays on
 * screen when a load fails. The workspace knows one project, Garden, while the server's answer has
 * a personal skill, one of Garden and one of a project unknown to the workspace. One answer thus
 * covers the three kinds of place. The view filters what it has loaded, so a change of scope needs
 * no further request.
 */
#include "app/skills/SkillsView.h"
#include "tests/app/skills/SkillsFixture.h"
#include "tests/support/AsRead.h"

namespace SkillsViewTestLocal {

class SkillsViewTest : public SkillsFixture
{
protected:
    SkillsViewTest()
    {
        PartWrites::setProjects(
            *workspace, {Record(QJsonObject{{u"id"_s, gardenId}, {u"name"_s, u"Garden"_s}})});
    }

    // The entries also differ in their state: a draft that is marked enabled, an active skill that
    // is enabled, and an active one without the `enabled` field. The second has no description.
    void answerSkills()
    {
        vudi.on("GET", u"/api/agent-skills"_s,
                FakeReply::json(
                    200, QJsonObject{
                             {u"skills"_s, QJsonArray{
                                               QJsonObject{{u"id"_s, u"personal-draft"_s},
                                                           {u"name"_s, u"Triage"_s},
                                                           {u"status"_s, u"draft"_s},
                                                           {u"enabled"_s, true},
                                                           {u"description"_s, u"Sort the inbox"_s}},
                                               QJsonObject{{u"id"_s, u"garden-on"_s},
                                                           {u"name"_s, u"Plant"_s},
                                                           {u"status"_s, u"active"_s},
                                                           {u"enabled"_s, true},
                                                           {u"projectId"_s, gardenId}},
                                               QJsonObject{{u"id"_s, u"elsewhere-off"_s},
                                                           {u"name"_s, u"Ship"_s},
                                                           {u"status"_s, u"active"_s},
                                                           {u"projectId"_s, unknownProjectId},
                                                           {u"description"_s, u"Release notes"_s}},
                                           }}}));
    }

    static QStringList ids(const QList<Record>& skills)
    {
        QStringList shown;
        for (const Record& skill : skills)
            shown.append(skill.id());
        return shown;
    }
};

TEST_F(SkillsViewTest, FiltersByScopeInServerOrderWithPlacesAndStateWords)
{
    answerSkills();
    SkillsView view(api, workspace->chatList());
    // Nothing is loaded yet, and `shown` has to cope with that.
    EXPECT_TRUE(view.shown().isEmpty());
    awaitTask(view.load());
    EXPECT_EQ(sent(), QStringList{u"GET /api/agent-skills?includeActive=true"_s});

    // The last row is Garden's id in capitals. It matches no skill, since ids are compared
    // exactly.
    const struct
    {
        QString scope;
        QStringList shown;
    } scopes[] = {
        {u"all"_s, {u"personal-draft"_s, u"garden-on"_s, u"elsewhere-off"_s}},
        {u"personal"_s, {u"personal-draft"_s}},
        {gardenId, {u"garden-on"_s}},
        // The picker offers no scope for a project the workspace does not know.
        {gardenId.toUpper(), {}},
    };
    // The same view goes through the scopes in turn, so a filter must start from the full list and
    // not from what the previous scope left.
    for (const auto& row : scopes) {
        SCOPED_TRACE(row.scope.toStdString());
        view.setScope(row.scope);
        EXPECT_EQ(ids(view.shown()), row.shown);
    }

    // `skills` has no value before a successful load; the load above makes this access valid.
    const QList<Record> all = *view.skills();
    // The rows follow the server's order. Without a description the caption is the place alone,
    // and an unknown project is called "Project". A draft reads "Review draft" even though it is
    // enabled, and a missing `enabled` counts as off.
    const struct
    {
        QString caption;
        QString state;
    } rows[] = {
        {u"Personal \u00b7 Sort the inbox"_s, u"Review draft"_s},
        {u"Garden"_s, u"Active"_s},
        {u"Project \u00b7 Release notes"_s, u"Off"_s},
    };
    for (int index = 0; index < 3; ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(asRead(view.caption(all[index])), rows[index].caption);
        EXPECT_EQ(SkillsView::stateWord(all[index]), rows[index].state);
    }
    // Changing the scope never reloads.
    EXPECT_EQ(vudi.requests().size(), 1);
}

TEST_F(SkillsViewTest, AFailedLoadShowsItsMessageAndKeepsWhatWasShown)
{
    vudi.on("GET", u"/api/agent-skills"_s,
            FakeReply::error(500, u"Skills are resting."_s, u"unavailable"_s));
    SkillsView view(api, workspace->chatList());
    awaitTask(view.load());
    // No value means never loaded, which differs from a loaded list that is empty.
    EXPECT_FALSE(view.skills().has_value());
    EXPECT_EQ(view.activity().problem(), u"Skills are resting."_s);

    answerSkills();
    awaitTask(view.load());
    EXPECT_EQ(view.skills()->size(), 3);
    // A successful load also clears the message of the failure before it.
    EXPECT_FALSE(view.activity().problem().has_value());

    vudi.on("GET", u"/api/agent-skills"_s,
            FakeReply::error(503, u"Try again soon."_s, u"unavailable"_s));
    awaitTask(view.load());
    // The second failure comes after a success: the three skills stay, and the new message is
    // shown beside them.
    EXPECT_EQ(view.skills()->size(), 3);
    EXPECT_EQ(view.activity().problem(), u"Try again soon."_s);
}

} // namespace SkillsViewTestLocal
