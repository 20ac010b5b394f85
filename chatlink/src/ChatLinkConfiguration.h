// The controller's configuration: the chat server's host and port and the
// resource of this client.
#pragma once

#include <string>

#include "IIM_Controller.h"

class ChatLinkConfiguration : public InstantMessaging::IIMControllerConfiguration {
public:
    void SetServerHost(const std::string& host) override { m_host = host; }
    void SetServerPort(int port) override { m_port = port; }
    void SetResource(const std::string& resource) override { m_resource = resource; }

    const std::string& ServerHost() const { return m_host; }
    int ServerPort() const { return m_port; }
    const std::string& Resource() const { return m_resource; }

private:
    std::string m_host = "UNDEFINED";
    std::string m_resource = "UNDEFINED";
    int m_port = 5222;
};
