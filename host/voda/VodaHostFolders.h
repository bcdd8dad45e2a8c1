/*
 * Adapts a VodaHost to the FolderHost interface by forwarding; it holds only a reference, so the
 * host must outlive it.
 */
#pragma once

#include "host/voda/VodaHost.h"
#include "host/voda/folders/FolderHost.h"

// The host as its folder operations see it.
class VodaHostFolders final : public FolderHost
{
public:
    explicit VodaHostFolders(VodaHost& host) : m_host(host) {}

    VudiLink& link() override { return m_host.link(); }
    void enforce() override { m_host.enforce(); }
    // VodaHost::publish() would not reload the folder list, so this goes to publishFolders().
    void publish() override { m_host.publishFolders(); }
    void stopWork(const QString& folderId) override { m_host.stopWork(folderId); }

private:
    VodaHost& m_host;
};
