#pragma once

#include "temp_dir.h"

#include <optional>
#include <set>
#include <string>
#include <sys/types.h>
#include <vector>

// Real servers started by a test on free loopback ports, for the length of the test: nginx in
// front of a plain HTTP server over HTTPS and HTTP/2, and tinyproxy. Each says whether it is
// ready; a machine without the program gives one that is not.

namespace quenbo::testsupport {

// Sets an environment variable for the length of a scope, and puts back what was there.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char *name, const std::string &value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;

private:
    const char *m_name;
    std::optional<std::string> m_old;
};

// A program started in the background, ended with SIGTERM and waited for at destruction.
class ChildProcess {
public:
    ChildProcess() = default;
    explicit ChildProcess(std::vector<std::string> arguments);
    ~ChildProcess();
    ChildProcess(ChildProcess &&other) noexcept;
    ChildProcess &operator=(ChildProcess &&other) noexcept;

private:
    pid_t m_pid = -1;
};

// A free loopback port: bound, read and let go.
int freePort();

// Makes a certificate for 127.0.0.1, signed by itself (a private authority of its own), with
// the openssl program: its key and certificate files in folder. False when openssl fails.
bool makeLoopbackCertificate(const std::string &folder);

// nginx in front of base (a plain http:// server), over HTTPS and HTTP/2 with a certificate of
// a private authority made by the openssl program. Its access log names each request's
// connection. /to-plain redirects to base's /bate.txt over plain http. With rewriteBase, every
// text answer has base replaced by nginx's own address, so the addresses in an answer lead back
// through nginx.
class NginxInFront {
public:
    explicit NginxInFront(const std::string &base, bool rewriteBase = false);

    bool ready() const { return m_ready; }
    std::string baseUrl() const { return "https://127.0.0.1:" + std::to_string(m_port); }
    // The authority to trust: the certificate itself.
    std::string certificate() const;
    // The access log's lines: connection number, protocol, method and target.
    std::vector<std::string> accessLog() const;
    // The connections and protocols of the requests whose target holds part.
    std::set<std::string> connectionsOf(const std::string &part) const;
    std::set<std::string> protocolsOf(const std::string &part) const;

private:
    TempDir m_folder;
    int m_port = 0;
    ChildProcess m_nginx;  // after the folder, so that it ends before its files go
    bool m_ready = false;
};

// tinyproxy on a free loopback port, in the foreground, logging to a file; CONNECT tunnels
// are allowed to port 443 only, as it allows them by default.
class Tinyproxy {
public:
    Tinyproxy();

    bool ready() const { return m_ready; }
    std::string address() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    std::string log() const;

private:
    TempDir m_folder;
    int m_port = 0;
    ChildProcess m_tinyproxy;  // after the folder, so that it ends before its files go
    bool m_ready = false;
};

}  // namespace quenbo::testsupport
