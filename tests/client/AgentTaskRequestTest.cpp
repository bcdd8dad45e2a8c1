/*
 * Checks the requests AgentTaskRequest builds for tasks, the attention inbox and a project's
 * sharing rules, along with its refusals. Ids that become part of a path must be UUIDs, or a
 * Refusal takes the place of the request.
 */
#include "client/actions/AgentTaskRequest.h"
#include "tests/client/ChangeMatchers.h"

#include <gtest/gtest.h>

namespace AgentTaskRequestTestLocal {

using namespace Qt::StringLiterals;

const QString task = u"1f0e2d3c-4b5a-4697-8877-665544332211"_s;
const QString project = u"9c8b7a6d-5e4f-4d3c-8b2a-1f0e9d8c7b6a"_s;

// For reads with query items; the body stays absent, as in a plain get.
Change getWith(const QString& path, QueryItems query)
{
    return Change{path, u"GET"_s, std::nullopt, std::move(query)};
}

TEST(AgentTaskRequestTest, BuildsTheTaskReadsAndRefusesIdsThatAreNoUuid)
{
    // An id is appended to the path, so "../admin" could otherwise point the request at another
    // route. The profile id "p-7" is no UUID either, yet it is accepted because it travels as a
    // query item. The include list is compared as one text, so the order of its parts matters.
    expectCases({
        {"one task", [] { return AgentTaskRequest::task(task); },
         get(u"/api/agent-tasks/"_s + task)},
        {"a task id with a path in it", [] { return AgentTaskRequest::task(u"../admin"_s); },
         Refusal{u"This task is not available."_s}},
        {"an empty task id", [] { return AgentTaskRequest::task({}); },
         Refusal{u"This task is not available."_s}},
        {"seen up to an integer", [] { return AgentTaskRequest::seen(task, 10); },
         post(u"/api/agent-tasks/"_s + task + u"/seen"_s, json(R"({"seq": 10})"))},
        {"seen of a task id that is no UUID", [] { return AgentTaskRequest::seen(u"x"_s, 3); },
         Refusal{u"This task is not available."_s}},
        {"every task", [] { return AgentTaskRequest::tasks(); }, get(u"/api/agent-tasks"_s)},
        {"one coworker's tasks", [] { return AgentTaskRequest::tasks(u"p-7"_s); },
         getWith(u"/api/agent-tasks"_s, {{u"profileId"_s, u"p-7"_s}})},
        {"the attention inbox", [] { return AgentTaskRequest::attention(); },
         getWith(u"/api/attention"_s,
                 {{u"include"_s, u"device,rooms,memories,check_ins,watches,routines,actions"_s}})},
        {"a project's sharing rules", [] { return AgentTaskRequest::reachProject(project); },
         get(u"/api/reach/projects/"_s + project)},
        {"a project id that is no UUID", [] { return AgentTaskRequest::reachProject(u"p/1"_s); },
         Refusal{u"This project is not available."_s}},
    });
}

} // namespace AgentTaskRequestTestLocal
