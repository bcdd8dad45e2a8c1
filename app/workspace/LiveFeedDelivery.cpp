/*
 * Stores two callbacks for the workspace; each setter replaces the callback set before it.
 */
#include "app/workspace/Workspace.h"

void Workspace::setResend(std::function<QCoro::Task<void>()> resend)
{
    m_resend = std::move(resend);
}

void Workspace::setResumeVoda(std::function<void(std::optional<QString>)> resumeVoda)
{
    m_resumeVoda = std::move(resumeVoda);
}
