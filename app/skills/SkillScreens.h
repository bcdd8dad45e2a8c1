#pragma once

class ScreenRegistry;
class Workspace;
struct SkillsRequest;

// The learned skills and team management as the team router shows their server pages, a
// coworker's routines and the review of one skill, for the team screens that lead to them.
void registerSkillScreens(ScreenRegistry& screens);

// The one place the skills screens' seams are taken from the workspace.
SkillsRequest skillsRequest(Workspace& workspace, const ScreenRegistry& screens);
