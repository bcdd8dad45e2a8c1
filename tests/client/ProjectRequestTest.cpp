#include "client/actions/ProjectRequest.h"
#include "tests/client/ChangeMatchers.h"

#include <gtest/gtest.h>

namespace {

auto create(const QString& name)
{
    return [=] {
        return ProjectRequest::create(name);
    };
}

TEST(ProjectRequestTest, CreatesAProjectWithTheNameAsTyped)
{
    const QString projects = QStringLiteral("/api/projects");
    expectCases({
        {"a name", create(QStringLiteral("Garden")),
         post(projects, json(R"({"name": "Garden", "instructions": ""})"))},
        {"spaces stay", create(QStringLiteral(" Garden ")),
         post(projects, json(R"({"name": " Garden ", "instructions": ""})"))},
    });
}

} // namespace
